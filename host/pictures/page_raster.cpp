#include "host/pictures/page_raster.h"

#include <algorithm>

const Rgb VgaPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

namespace {

// Cursor lines given for an 8-line cell sit at the bottom of a taller cell, as the BIOS emulates them.
int CursorLine(int line, int glyphHeight, bool emulate) {
  return (emulate && line >= 4) ? line + glyphHeight - 9 : line;
}

// The display's cursor as the rows of its cell that it covers.
struct CursorLines {
  int first, last;
};

CursorLines CursorLinesOf(const DisplayState& display) {
  bool emulate = display.glyphHeight > 8 && (display.cursorEnd & 0x1F) < 8;
  return {CursorLine(display.cursorStart & 0x1F, display.glyphHeight, emulate),
          CursorLine(display.cursorEnd & 0x1F, display.glyphHeight, emulate)};
}

void DrawRow(const DisplayState& display, int row, CursorLines cursor, Raster& raster) {
  for (int column = 0; column < display.columns; ++column) {
    const uint8_t* cell = display.page + (row * display.columns + column) * 2;
    uint8_t code = cell[0], attribute = cell[1];
    AttributeLook look = LookOfAttribute(attribute, display);
    bool cursorHere = display.cursorShown && display.cursorBlinkOn && column + 1 == display.cursorColumn &&
                      row + 1 == display.cursorRow;
    const uint8_t* glyph = display.glyphs + code * display.glyphStride;
    for (int line = 0; line < display.glyphHeight; ++line) {
      int y = row * display.glyphHeight + line;
      if (y >= raster.height) break;
      uint8_t bits = glyph[line];
      bool cursorLine = cursorHere && line >= cursor.first && line <= cursor.last;
      bool underlineLine = look.underline && line == display.glyphHeight - 1;
      for (int dot = 0; dot < display.cellWidth; ++dot) {
        bool set;
        if (dot < 8) set = bits & (0x80 >> dot);
        else set = (code >= 0xC0 && code <= 0xDF) && (bits & 1);  // line graphics run on into the 9th dot
        if (look.blinkedOut) set = false;
        if (cursorLine || underlineLine) set = true;
        raster.indices[size_t(y) * raster.width + column * display.cellWidth + dot] =
            uint8_t(set ? look.foreground : look.background);
      }
    }
  }
}

}  // namespace

Raster DrawDisplay(const DisplayState& display) {
  Raster raster;
  raster.width = display.columns * display.cellWidth;
  raster.height = display.scanLines;
  raster.indices.assign(size_t(raster.width) * raster.height, 0);
  RedrawRows(display, 0, display.rows - 1, raster);
  return raster;
}

void RedrawRows(const DisplayState& display, int firstRow, int lastRow, Raster& raster) {
  CursorLines cursor = CursorLinesOf(display);
  for (int row = std::max(firstRow, 0); row <= lastRow && row < display.rows; ++row) DrawRow(display, row, cursor, raster);
}
