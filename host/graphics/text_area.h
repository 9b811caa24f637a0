// The part of a terminal's window that holds its cells, in pixels: what a picture drawn into the
// terminal can fill. A terminal tells it in its answers: its grid (the pty's size), its cell size
// (CSI 16 t) and the text area's pixels (CSI 14 t, or the pty's own pixel size).
#pragma once

struct TextArea {
  int columns = 0, rows = 0;
  int cellWidth = 0, cellHeight = 0;  // pixels

  int Width() const { return columns * cellWidth; }
  int Height() const { return rows * cellHeight; }
  bool Usable() const { return columns > 0 && rows > 0 && cellWidth > 0 && cellHeight > 0; }
  bool operator==(const TextArea&) const = default;
};

// The area from the terminal's answers: the cell size when it gave one (0 where not), else the text
// area's pixels divided by the grid. Not usable when neither is known.
TextArea TextAreaOf(int columns, int rows, int cellWidth, int cellHeight, int pixelWidth, int pixelHeight);

// A rectangle of the text area, in pixels from its top left.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
  bool operator==(const PixelRect&) const = default;
};
