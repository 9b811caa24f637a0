// The display drawn pixel for pixel as the adapter shows it: each cell in the loaded character set
// (9 dots wide on VGA and MDA, the line-graphics codes C0h-DFh repeating their 8th dot), the real
// palette, blinking characters and the cursor in the phase they have at the given virtual time.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/virtual/virtual_pc.h"

struct Raster {
  int width = 0, height = 0;
  std::vector<uint8_t> indices;  // one palette index (0-15) a pixel, row by row
};

struct Rgb {
  uint8_t red, green, blue;
};

extern const Rgb VgaPalette[16];

Raster DrawDisplay(const DisplayState& display, Adapter adapter, uint64_t atNs);
