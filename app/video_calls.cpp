#include "app/video_calls.h"

#include "images/screen_tables.h"
#include "pc/machine.h"

void SelectDisplayPage() {
  Registers registers = {};
  registers.ax = 0x0500;
  CallInterrupt(0x10, registers);
}

void LoadScreenFont() {
  Registers registers = {};
  registers.ax = 0x1110;  // user character set, display adjusted to its height
  registers.bx = MakeWord(16, 0);  // 16 bytes a glyph, block 0
  registers.cx = 256;
  registers.dx = 0;
  FarPointer font = TableAddress(ScreenFont, ScreenFontLength);
  registers.es = font.segment;
  registers.bp = font.offset;
  CallInterrupt(0x10, registers);
}

void ResetVideoMode() {
  Registers registers = {};
  registers.ax = 0x0003;
  CallInterrupt(0x10, registers);
}
