#include "host/text/utf8.h"

Utf8Step DecodeUtf8Step(const uint8_t* bytes, size_t size) {
  uint8_t lead = bytes[0];
  if (lead < 0x80) return {Utf8Step::Kind::Character, lead, 1};
  // The lead byte tells the length.
  size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0) return {Utf8Step::Kind::Broken, 0, 1};  // a stray continuation byte, or no UTF-8 at all
  size_t valid = 1;
  while (valid < length && valid < size && (bytes[valid] & 0xC0) == 0x80) ++valid;
  if (valid < length) {
    if (valid == size) return {Utf8Step::Kind::Unfinished, 0, valid};
    return {Utf8Step::Kind::Broken, 0, valid};
  }
  char32_t character = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) character = (character << 6) | (bytes[i] & 0x3F);
  return {Utf8Step::Kind::Character, character, length};
}

std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t i = 0; i < text.size();) {
    Utf8Step step = DecodeUtf8Step(bytes + i, text.size() - i);
    out.push_back(step.kind == Utf8Step::Kind::Character ? step.character : U'\uFFFD');
    i += step.length;
  }
  return out;
}
