// pc/machine.h on the virtual PC: each primitive is served by the machine that is running.
#include "pc/machine.h"

#include "pc/virtual/private/machine_core.h"

uint8_t PeekByte(uint16_t segment, uint16_t offset) { return MachineCore::Active()->PeekByte(segment, offset); }
uint16_t PeekWord(uint16_t segment, uint16_t offset) { return MachineCore::Active()->PeekWord(segment, offset); }
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) { MachineCore::Active()->PokeByte(segment, offset, value); }
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) { MachineCore::Active()->PokeWord(segment, offset, value); }
void FillWords(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
  MachineCore::Active()->FillWords(segment, offset, value, count);
}
void CopyWords(uint16_t targetSegment, uint16_t targetOffset, uint16_t sourceSegment, uint16_t sourceOffset,
               uint16_t count) {
  MachineCore::Active()->CopyWords(targetSegment, targetOffset, sourceSegment, sourceOffset, count);
}
uint8_t PortIn(uint16_t port) { return MachineCore::Active()->PortIn(port); }
void PortOut(uint16_t port, uint8_t value) { MachineCore::Active()->PortOut(port, value); }
void DisableInterrupts() { MachineCore::Active()->DisableInterrupts(); }
void EnableInterrupts() { MachineCore::Active()->EnableInterrupts(); }
void CallInterrupt(uint8_t number, Registers& registers) { MachineCore::Active()->CallInterrupt(number, registers); }
FarPointer HandlerAddress(InterruptHandler handler) { return MachineCore::Active()->HandlerAddress(handler); }
FarPointer TableAddress(const void* table, uint16_t length) { return MachineCore::Active()->TableAddress(table, length); }
void EndProcess(uint8_t exitCode) { MachineCore::Active()->EndProcess(exitCode); }
