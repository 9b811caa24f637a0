#include "host/web/screen_text.h"

#include "host/text/cp437.h"

namespace {

// 00h and FFh show as blanks, as the space does.
bool IsBlank(uint8_t code) { return code == 0x00 || code == 0x20 || code == 0xFF; }

}  // namespace

std::string ScreenText(const DisplayState& display, int firstRow, int lastRow) {
  std::string text;
  const int rowBytes = display.columns * 2;
  for (int row = firstRow; row <= lastRow; ++row) {
    const uint8_t* cells = display.page + (row - 1) * rowBytes;
    int end = display.columns;
    while (end > 0 && IsBlank(cells[(end - 1) * 2])) --end;
    for (int column = 0; column < end; ++column) AppendUtf8(text, Cp437ToUnicode(cells[column * 2]));
    text.push_back('\n');
  }
  return text;
}
