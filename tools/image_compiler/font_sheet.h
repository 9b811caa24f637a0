// The screen font's glyph sheet (images/art/screen_font.txt): reading it into the 4096 bytes of the
// character set. What the set must keep to is checked by font_rules.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Reads the sheet at path. Glyph k becomes bytes 16k..16k+15, byte 0 its top scan line, bit 7 its
// leftmost pixel. Throws std::runtime_error naming the file and line of the first thing that is wrong.
std::array<uint8_t, 4096> ReadFontSheet(const std::string& path);
