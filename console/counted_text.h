// The program's texts: counted strings of at most 255 characters, written literally.
#pragma once

#include <stdint.h>

struct CountedText {
  const char* characters;
  uint8_t length;
};

// A text from a string literal, its length counted when the program is compiled.
template <unsigned Size>
constexpr CountedText TextOf(const char (&literal)[Size]) {
  static_assert(Size - 1 <= 255, "a text holds at most 255 characters");
  return CountedText{literal, (uint8_t)(Size - 1)};
}

// Characters first to first + count - 1 (from 1) of a text; what lies past its end is left out.
inline CountedText PartOf(CountedText text, uint8_t first, uint8_t count) {
  if (first < 1 || first > text.length) return CountedText{text.characters, 0};
  uint8_t available = (uint8_t)(text.length - first + 1);
  return CountedText{text.characters + first - 1, count < available ? count : available};
}
