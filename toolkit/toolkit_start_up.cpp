#include "console/console.h"
#include "pc/machine.h"
#include "toolkit/toolkit.h"

namespace {

// EGA and VGA each answer at least one of three video BIOS queries that older cards ignore.
bool DetectEgaOrVga() {
  Registers registers = {};
  registers.ax = 0x1C00;  // video state buffer size (VGA)
  registers.cx = 0x0007;
  CallInterrupt(0x10, registers);
  if (LowByte(registers.ax) == 0x1C) return true;

  registers = Registers{};
  registers.ax = 0x1200;  // enable video addressing (VGA)
  registers.bx = 0x0032;
  CallInterrupt(0x10, registers);
  if (LowByte(registers.ax) == 0x12) return true;

  registers = Registers{};
  registers.ax = 0x1200;  // video information (EGA and later): changes CX
  registers.bx = 0x0010;
  registers.cx = 0xFFFF;
  CallInterrupt(0x10, registers);
  return registers.cx != 0xFFFF;
}

}  // namespace

void ToolkitStartUp() {
  AdapterIsEgaOrVga = DetectEgaOrVga() ? 1 : 0;
  if (LowByte(CurrentMode) == 7) {
    ToolkitSegment = 0xB000;
    SnowFlag = 0;
  } else {
    ToolkitSegment = 0xB800;
    SnowFlag = AdapterIsEgaOrVga ? 0 : 1;
  }
  if (GetInterruptVector(0x33).offset != 0) {
    Registers registers = {};
    registers.ax = 0x0000;  // reset the mouse driver
    CallInterrupt(0x33, registers);
  }
  ToolkitErrorReporting = 0;
}
