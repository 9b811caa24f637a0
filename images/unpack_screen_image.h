// The crunched text-screen decoder.
#pragma once

#include <stdint.h>

// Where a picture goes: its first cell at segment:offset, and how many bytes from there it may fill.
// Cells that would fall beyond those bytes are dropped.
struct ScreenRegion {
  uint16_t segment;
  uint16_t offset;
  uint16_t bytes;
};

// Unpacks count bytes of a crunched screen stream into the region, cell by cell in reading order.
//
//   0-15   foreground            24      next row (the row start moves 160 bytes on)
//   16-23  background            25 n    n+1 spaces
//   27     blink on/off          26 n c  n+1 cells of character c
//   28-31  nothing               32-255  one cell of that character
//
// The attribute starts at 0 on every call. A count that ends inside a run's operands ends there.
void UnpackScreenImage(const uint8_t* source, ScreenRegion destination, uint16_t count);
