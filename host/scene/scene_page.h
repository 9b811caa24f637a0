// A moment of the display as the scene's art formats hold it: character and attribute pairs as the
// display shows them, the character set in force, the cell width and the name SAUCE gives the mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/virtual/machine_types.h"

struct ScenePage {
  int columns = 80, rows = 25;
  std::vector<uint8_t> cells;  // columns * rows pairs of character and attribute, row by row
  int glyphHeight = 16;
  std::vector<uint8_t> font;   // 256 glyphs, glyphHeight lines each, top line first
  int cellWidth = 9;           // dots: 9 on VGA and MDA, 8 on EGA and CGA
  std::string fontName;        // SAUCE's name for the mode and its font, empty where it has none
};

// The visible rows of the display. On a monochrome display each attribute becomes the colours it
// shows in (bright, normal, dark, reverse; the blink bit kept), so that the art's palette draws
// it as the display does; its underline has no place in these formats and is left out.
ScenePage ScenePageOf(const DisplayState& display);

// SAUCE's font names for the IBM modes: "IBM VGA" (8x16 on VGA's 400 lines), "IBM VGA50" (8x8 on
// them), "IBM EGA" (8x14 on EGA's 350), "IBM EGA43" (8x8 on them). Empty for any other: SAUCE names
// no font of CGA or MDA, nor a 16-line set on the EGA.
std::string SauceFontName(const DisplayState& display);
