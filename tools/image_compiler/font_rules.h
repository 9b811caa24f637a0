// The rules that the screen font's face keeps to, checked on the 4096 bytes of the character set.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Checks every rule of the set that can be checked by rule: blanks, the fixed glyphs, the extents of
// the face's letters, digits and marks, the shapes of a few marks, the shades, blocks and the edges of
// the box drawing characters. Empty when all hold; otherwise one message per broken rule, naming the
// code and the rule.
std::vector<std::string> CheckFontRules(const std::array<uint8_t, 4096>& font);
