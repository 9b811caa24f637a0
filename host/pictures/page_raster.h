// The display drawn pixel for pixel as the adapter shows it: each cell in the loaded character set
// (9 dots wide on VGA and MDA, the line-graphics codes C0h-DFh repeating their 8th dot), the real
// palette, blinking characters and the cursor in the phase the display state gives them. The one
// rasteriser: the PNG and every front end that shows pixels draw from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/virtual/machine_types.h"

struct Raster {
  int width = 0, height = 0;
  std::vector<uint8_t> indices;  // one palette index (0-15) a pixel, row by row
};

struct Rgb {
  uint8_t red, green, blue;
};

extern const Rgb VgaPalette[16];

Raster DrawDisplay(const DisplayState& display);

// Draws again rows firstRow to lastRow (from 0) of a raster drawn before from a display of the same
// size, for front ends and recorders that redraw only what changed.
void RedrawRows(const DisplayState& display, int firstRow, int lastRow, Raster& raster);
