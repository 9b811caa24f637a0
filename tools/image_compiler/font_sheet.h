// The screen font's glyph sheet (images/art/screen_font.txt): reading it into the 4096 bytes of the
// character set, and checking the set against the rules its face keeps to.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Reads the sheet at path. Glyph k becomes bytes 16k..16k+15, byte 0 its top scan line, bit 7 its
// leftmost pixel. Throws std::runtime_error naming the file and line of the first thing that is wrong.
std::array<uint8_t, 4096> ReadFontSheet(const std::string& path);

// Checks every rule of the set that can be checked by rule: blanks, the fixed glyphs, the extents of
// the face's letters, digits and marks, the shapes of a few marks, the shades, blocks and the edges of
// the box drawing characters. Empty when all hold; otherwise one message per broken rule, naming the
// code and the rule.
std::vector<std::string> CheckFontRules(const std::array<uint8_t, 4096>& font);
