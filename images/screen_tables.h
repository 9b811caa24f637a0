// The program's two crunched pictures and its own character set, built from images/art/.
#pragma once

#include <stdint.h>

const uint16_t TitleImageLength = 1067;
const uint16_t InfoImageLength = 1853;
const uint16_t ScreenFontLength = 4096;

extern const uint8_t TitleImage[TitleImageLength];  // the title logo, rows 2-22 of the 25-row page
extern const uint8_t InfoImage[InfoImageLength];    // the info screen, rows 4-45 of the 50-row page
extern const uint8_t ScreenFont[ScreenFontLength];  // 256 glyphs of 8x16, glyph k at 16*k, top line first
