#include "console/console.h"
#include "console/console_internal.h"

namespace {

// EGA and VGA answer the video information query by changing CX.
bool HasEgaBios() {
  Registers registers = {};
  registers.ax = 0x1200;
  registers.bx = 0x0010;
  registers.cx = 0xFFFF;
  VideoBios(registers);
  return registers.cx != 0xFFFF;
}

}  // namespace

void ReadScreenGeometry() {
  Registers registers = {};
  registers.ax = 0x0F00;
  VideoBios(registers);
  uint8_t mode = LowByte(registers.ax) & 0x7F;
  ScreenColumns = HighByte(registers.ax);
  ScreenRows = HasEgaBios() ? (uint8_t)(PeekByte(0x40, 0x84) + 1) : 25;
  CurrentMode = mode;
  if (ScreenRows > 25) CurrentMode |= TallFontFlag;
  ConsoleSegment = mode == 7 ? 0xB000 : 0xB800;
  TextWindow.left = 1;
  TextWindow.top = 1;
  TextWindow.right = ScreenColumns;
  TextWindow.bottom = ScreenRows;
}

void SetTextMode(uint16_t mode) {
  uint8_t biosMode = LowByte(mode);
  if (biosMode > 3 && biosMode != 7) biosMode = 3;
  Registers registers = {};
  registers.ax = biosMode;  // set video mode
  VideoBios(registers);
  if (HighByte(mode) != 0 && HasEgaBios()) {
    registers = Registers{};
    registers.ax = 0x1112;  // the ROM 8x8 set, rows recalculated: 43 on EGA, 50 on VGA
    registers.bx = 0x0000;
    VideoBios(registers);
  }
  ReadScreenGeometry();
  CurrentAttribute = StartUpAttribute;
}
