#include "console/console.h"
#include "console/console_internal.h"

bool KeyWaiting() {
  if (PendingScanCode != 0) return true;
  Registers registers = {};
  registers.ax = 0x0100;  // is a key waiting
  CallInterrupt(0x16, registers);
  return (registers.flags & ZeroFlag) == 0;
}

uint8_t ReadKeyCode() {
  uint8_t key;
  if (PendingScanCode != 0) {
    key = PendingScanCode;
    PendingScanCode = 0;
  } else {
    Registers registers = {};
    registers.ax = 0x0000;  // read a key, waiting for one
    CallInterrupt(0x16, registers);
    key = LowByte(registers.ax);
    if (key == 0) PendingScanCode = HighByte(registers.ax);  // an extended key: its scan code next
  }
  CheckBreak();
  return key;
}
