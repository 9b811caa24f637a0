// UTF-8 read one character at a time, for text that may be broken or cut short: what a terminal
// sends, a picture file, the front ends' own texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Utf8Step {
  enum class Kind {
    Character,   // a whole character of length bytes
    Broken,      // length bytes that are no character: a stray byte, or a sequence cut short
    Unfinished,  // a good start that needs more bytes than there are
  } kind;
  char32_t character = 0;
  size_t length = 0;
};

// The first character of bytes (size at least 1).
Utf8Step DecodeUtf8Step(const uint8_t* bytes, size_t size);

// A whole text as code points; what is broken or unfinished comes out as U+FFFD.
std::u32string DecodeUtf8(const std::string& text);
