#include "console/console.h"
#include "pc/machine.h"
#include "toolkit/toolkit.h"

namespace {

void SetCursorShape(uint8_t start, uint8_t end) {
  Registers registers = {};
  registers.ax = 0x0100;
  registers.cx = MakeWord(start, end);
  CallInterrupt(0x10, registers);
}

}  // namespace

void HideCursor() { SetCursorShape(14, 0); }  // starts below where it ends: no cursor

void ShowCursor() {
  if (ToolkitSegment == 0xB000)
    SetCursorShape(12, 13);  // monochrome cells are 14 lines high
  else
    SetCursorShape(6, 7);
}

void PlaceCursor(uint8_t column, uint8_t row) { MoveCursor(column, row); }
