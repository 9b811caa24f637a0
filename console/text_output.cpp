#include "console/console.h"
#include "console/console_internal.h"

namespace {

void SetBiosCursor(uint8_t column, uint8_t row) {  // both from 0, on page 0
  Registers registers = {};
  registers.ax = 0x0200;
  registers.bx = 0x0000;
  registers.dx = MakeWord(row, column);
  VideoBios(registers);
}

void ScrollWindowUp(uint8_t lines) {  // lines 0: the whole window blank
  Registers registers = {};
  registers.ax = MakeWord(0x06, lines);
  registers.bx = MakeWord(CurrentAttribute, 0);
  registers.cx = MakeWord((uint8_t)(TextWindow.top - 1), (uint8_t)(TextWindow.left - 1));
  registers.dx = MakeWord((uint8_t)(TextWindow.bottom - 1), (uint8_t)(TextWindow.right - 1));
  VideoBios(registers);
}

}  // namespace

void ClearScreen() {
  ScrollWindowUp(0);
  SetBiosCursor((uint8_t)(TextWindow.left - 1), (uint8_t)(TextWindow.top - 1));
}

void SetTextColour(uint8_t colour) {
  if (colour >= 16) colour = (uint8_t)((colour & 15) | 128);
  CurrentAttribute = (uint8_t)((CurrentAttribute & 0x70) | colour);
}

void MoveCursor(uint8_t column, uint8_t row) {
  uint8_t width = (uint8_t)(TextWindow.right - TextWindow.left + 1);
  uint8_t height = (uint8_t)(TextWindow.bottom - TextWindow.top + 1);
  if (column < 1 || row < 1 || column > width || row > height) return;
  SetBiosCursor((uint8_t)(TextWindow.left + column - 2), (uint8_t)(TextWindow.top + row - 2));
}

void WriteCharacters(CountedText text) {
  Registers registers = {};
  registers.ax = 0x0300;  // where the cursor stands
  registers.bx = 0x0000;
  VideoBios(registers);
  uint8_t column = LowByte(registers.dx);  // from 0
  uint8_t row = HighByte(registers.dx);
  uint8_t left = (uint8_t)(TextWindow.left - 1), right = (uint8_t)(TextWindow.right - 1);
  uint8_t bottom = (uint8_t)(TextWindow.bottom - 1);

  for (uint8_t i = 0; i < text.length; ++i) {
    uint8_t character = (uint8_t)text.characters[i];
    switch (character) {
      case 7: {  // the BIOS beeps
        Registers bell = {};
        bell.ax = 0x0E07;
        VideoBios(bell);
        break;
      }
      case 8:
        if (column > left) --column;
        break;
      case 10:
        ++row;
        break;
      case 13:
        column = left;
        break;
      default:
        PokeWord(ConsoleSegment, (uint16_t)((row * ScreenColumns + column) * 2), MakeWord(CurrentAttribute, character));
        if (++column > right) {
          column = left;
          ++row;
        }
        break;
    }
    if (row > bottom) {
      ScrollWindowUp(1);
      row = bottom;
    }
  }
  SetBiosCursor(column, row);
}

void WriteText(CountedText text) {
  WriteCharacters(text);
  CheckBreak();
}
