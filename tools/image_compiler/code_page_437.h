// The characters of code page 437 as the picture files write them: one Unicode character per cell.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>

// The Unicode character that shows code k on a PC: faces and arrows for 1-31, the house for 127,
// accented letters, line and block drawing, Greek letters and signs for 128-255. Code 0 has none.
char32_t CodePage437ToUnicode(uint8_t code);

// The code that shows the character, if code page 437 has it.
std::optional<uint8_t> UnicodeToCodePage437(char32_t character);

// Code k written as UTF-8, for messages ("?" for code 0).
std::string CodePage437ToUtf8(uint8_t code);
