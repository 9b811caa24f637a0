/*
 * Reads a number with an optional fraction and a required unit into whole microseconds, or gives
 * nothing when the text does not fit.
 */
#include "host/text/durations.h"

#include <cctype>

std::optional<uint64_t> ParseDurationUs(const std::string& text) {
  size_t i = 0;
  uint64_t whole = 0;
  size_t digits = 0;
  while (i < text.size() && std::isdigit(uint8_t(text[i]))) {
    whole = whole * 10 + uint64_t(text[i++] - '0');
    // At most nine digits, so that the multiplication by the unit fits 64 bits.
    if (++digits > 9) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  uint64_t fraction = 0, scale = 1;
  if (i < text.size() && text[i] == '.') {
    ++i;
    size_t fractionDigits = 0;
    while (i < text.size() && std::isdigit(uint8_t(text[i]))) {
      if (fractionDigits < 6) {
        fraction = fraction * 10 + uint64_t(text[i] - '0');
        scale *= 10;
      }
      ++i;
      ++fractionDigits;
    }
    if (fractionDigits == 0) return std::nullopt;
  }
  std::string unit = text.substr(i);
  uint64_t unitUs;
  if (unit == "s") unitUs = 1000000;
  else if (unit == "ms") unitUs = 1000;
  else if (unit == "us") unitUs = 1;
  else return std::nullopt;
  // For 1.5s this is 1000000 + 5 * 1000000 / 10 = 1500000; parts of a microsecond are cut off.
  return whole * unitUs + fraction * unitUs / scale;
}
