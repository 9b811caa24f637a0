// Software interrupts, the program's interrupt handlers and tables as far addresses, the end.
#include "pc/machine.h"

// pc/dos/interrupts.S.
extern "C" void CallInterruptVector(uint32_t number, Registers* registers);
extern "C" InterruptHandler HandlerSlots[];
extern "C" char InterruptStubs[];
extern "C" char SpareInterruptStub[];

namespace {

const unsigned HandlerSlotCount = 4;
const unsigned StubBytes = 8;

uint16_t CodeSegment() {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

}  // namespace

void CallInterrupt(uint8_t number, Registers& registers) { CallInterruptVector(number, &registers); }

// Each handler gets a stub of its own, the same one every time it is asked for.
FarPointer HandlerAddress(InterruptHandler handler) {
  FarPointer address = {CodeSegment(), (uint16_t)(uintptr_t)SpareInterruptStub};
  for (unsigned slot = 0; slot < HandlerSlotCount; ++slot) {
    if (HandlerSlots[slot] == nullptr) HandlerSlots[slot] = handler;
    if (HandlerSlots[slot] == handler) {
      address.offset = (uint16_t)((uintptr_t)InterruptStubs + slot * StubBytes);
      break;
    }
  }
  return address;
}

// The program's tables lie in its one segment.
FarPointer TableAddress(const void* table, uint16_t) {
  FarPointer address = {CodeSegment(), (uint16_t)(uintptr_t)table};
  return address;
}

void EndProcess(uint8_t exitCode) {
  asm volatile("int $0x21" : : "a"((uint16_t)(0x4C00 | exitCode)));
  for (;;) {
  }
}
