// Writes straight into the text page at a column and row, without moving the cursor.
#include "pc/machine.h"
#include "toolkit/toolkit.h"
#include "toolkit/toolkit_internal.h"

uint16_t CellOffset(uint8_t column, uint8_t row) {
  return (uint16_t)((row - 1) * 160 + (column - 1) * 2);
}

void PutText(uint8_t column, uint8_t row, uint8_t attribute, CountedText text) {
  uint16_t offset = CellOffset(column, row);
  for (uint8_t i = 0; i < text.length; ++i, offset += 2)  // unclipped: past column 80 on the next row
    WriteCell(offset, MakeWord(attribute, (uint8_t)text.characters[i]));
}

void PutChars(uint8_t column, uint8_t row, CountedText text) {
  uint16_t offset = CellOffset(column, row);
  for (uint8_t i = 0; i < text.length; ++i, offset += 2) WriteCharacter(offset, (uint8_t)text.characters[i]);
}

uint8_t MakeAttribute(uint8_t foreground, uint8_t background) {
  return (uint8_t)((background << 4) | foreground);
}

void PutTextCentred(uint8_t row, uint8_t foreground, uint8_t background, CountedText text) {
  if (text.length > 80) text.length = 80;
  uint8_t column = (uint8_t)(40 - text.length / 2);
  if (column < 1) column = 1;  // 80 characters: the whole row
  PutText(column, row, MakeAttribute(foreground, background), text);
}
