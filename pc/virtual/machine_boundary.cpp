// pc/machine.h on the virtual PC: each primitive is served by the machine that is running.
#include "pc/machine.h"

#include "pc/virtual/private/machine_core.h"

uint8_t PeekByte(uint16_t segment, uint16_t offset) { return ActiveMachine()->PeekByte(segment, offset); }
uint16_t PeekWord(uint16_t segment, uint16_t offset) { return ActiveMachine()->PeekWord(segment, offset); }
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) { ActiveMachine()->PokeByte(segment, offset, value); }
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) { ActiveMachine()->PokeWord(segment, offset, value); }
void FillWords(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
  ActiveMachine()->FillWords(segment, offset, value, count);
}
void CopyWords(uint16_t targetSegment, uint16_t targetOffset, uint16_t sourceSegment, uint16_t sourceOffset,
               uint16_t count) {
  ActiveMachine()->CopyWords(targetSegment, targetOffset, sourceSegment, sourceOffset, count);
}
uint8_t PortIn(uint16_t port) { return ActiveMachine()->PortIn(port); }
void PortOut(uint16_t port, uint8_t value) { ActiveMachine()->PortOut(port, value); }
void DisableInterrupts() { ActiveMachine()->DisableInterrupts(); }
void EnableInterrupts() { ActiveMachine()->EnableInterrupts(); }
void CallInterrupt(uint8_t number, Registers& registers) { ActiveMachine()->CallInterrupt(number, registers); }
FarPointer HandlerAddress(InterruptHandler handler) { return ActiveMachine()->HandlerAddress(handler); }
FarPointer TableAddress(const void* table, uint16_t length) { return ActiveMachine()->TableAddress(table, length); }
void EndProcess(uint8_t exitCode) { ActiveMachine()->EndProcess(exitCode); }
