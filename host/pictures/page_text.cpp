#include "host/pictures/page_text.h"

#include <cstdio>

#include "host/text/cp437.h"

std::string CharacterSetName(CharacterSet set) {
  switch (set) {
    case CharacterSet::Rom8x16: return "rom8x16";
    case CharacterSet::Rom8x14: return "rom8x14";
    case CharacterSet::Rom8x8: return "rom8x8";
    case CharacterSet::User: return "user";
  }
  return "user";
}

std::string FormatPageText(const DisplayState& display) {
  char header[128];
  std::snprintf(header, sizeof header, "mode=%d rows=%d cursor=%d,%d %s font=%s\n", display.mode, display.rows,
                display.cursorColumn, display.cursorRow, display.cursorShown ? "shown" : "hidden",
                CharacterSetName(display.characterSet).c_str());
  std::string text = header;
  int rowBytes = display.columns * 2;
  for (int row = 0; row < display.rows; ++row) {
    for (int column = 0; column < display.columns; ++column)
      AppendUtf8(text, Cp437ToUnicode(display.page[row * rowBytes + column * 2]));
    text.push_back('\n');
  }
  static const char Hex[] = "0123456789ABCDEF";
  for (int row = 0; row < display.rows; ++row) {
    for (int column = 0; column < display.columns; ++column) {
      uint8_t attribute = display.page[row * rowBytes + column * 2 + 1];
      text.push_back(Hex[attribute >> 4]);
      text.push_back(Hex[attribute & 15]);
    }
    text.push_back('\n');
  }
  return text;
}
