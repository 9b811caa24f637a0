// The adapter ROM's character sets in code page 437 order, taken at build time from the VGA BIOS
// image of Debian's vgabios package.
#pragma once

#include "pc/virtual/private/inside_only.h"

#include <cstdint>

extern const uint8_t RomFont8x8[256 * 8];
extern const uint8_t RomFont8x14[256 * 14];
extern const uint8_t RomFont8x16[256 * 16];
