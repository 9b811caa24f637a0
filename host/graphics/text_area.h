// The part of a terminal's window that holds its cells, in pixels: what a picture drawn into the
// terminal can fill. A terminal tells it in its answers: its grid (the pty's size), its cell size
// (CSI 16 t) and the text area's pixels (CSI 14 t, or the pty's own pixel size).
//
// A terminal in a web page (xterm.js) has cells a fraction of a pixel wide where its font's are:
// its text area is a whole number of pixels, a cell that area divided by the grid, and it answers
// CSI 16 t with the cell rounded to whole pixels. An image it draws at a cell begins at that cell's
// fractional place rounded down.
#pragma once

#include <string>

// What displays have: a text area larger than MaxAreaPixels on a side, or cells larger than
// MaxCellPixels, is no terminal's; sizes told past them are wrong or hostile, and no picture is
// drawn for them (its pixels alone would take gigabytes).
constexpr int MaxAreaPixels = 16384;
constexpr int MaxCellPixels = 256;

struct TextArea {
  int columns = 0, rows = 0;
  int cellWidth = 0, cellHeight = 0;  // pixels, as the terminal reports a cell (rounded where cells are fractional)
  int width = 0, height = 0;          // the text area's pixels where its cells are fractional; 0: the grid of cells

  int Width() const { return width > 0 ? width : columns * cellWidth; }
  int Height() const { return height > 0 ? height : rows * cellHeight; }
  bool Usable() const { return columns > 0 && rows > 0 && cellWidth > 0 && cellHeight > 0; }
  bool WholeColumns() const { return Width() == columns * cellWidth; }
  // Where column and row (from 0) begin, in pixels from the area's top left: a cell's fractional
  // place rounded down, reckoned in doubles as a browser reckons it, so the same pixel it draws from.
  int ColumnX(int column) const;
  int RowY(int row) const;
  // The column and row that hold a pixel (kept inside the grid).
  int ColumnAt(int x) const;
  int RowAt(int y) const;
  bool operator==(const TextArea&) const = default;
};

// Why the sizes a terminal told (0: not told) are past what displays have: "a text area of
// 65535x65535 pixels", "cells of 999999x999999 pixels", or a grid of cells too large for their
// size; empty when they are within it. Reckoned in 64 bits, before anything multiplies them.
std::string SizesPastDisplays(int columns, int rows, int cellWidth, int cellHeight, int pixelWidth, int pixelHeight);

// The area from the terminal's answers: the cell size when it gave one (0 where not), else the text
// area's pixels divided by the grid. Not usable when neither is known.
TextArea TextAreaOf(int columns, int rows, int cellWidth, int cellHeight, int pixelWidth, int pixelHeight);

// The area with the text area the terminal reported (CSI 14 t): where that differs from the grid of
// reported cells by no more than the cells' rounding to whole pixels (half a pixel a cell), the cells
// are fractional and the reported pixels are the area's. Otherwise, or with nothing reported, the
// area stays as it is: a few pixels more are a border or the window's remainder, not cells.
TextArea WithReportedPixels(TextArea area, int reportedWidth, int reportedHeight);

// A rectangle of the text area, in pixels from its top left.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
  bool operator==(const PixelRect&) const = default;
};
