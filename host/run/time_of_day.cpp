#include "host/run/time_of_day.h"

namespace {

// Two digits at text[at], as a number; nothing when either is no digit.
std::optional<unsigned> TwoDigits(const std::string& text, size_t at) {
  char tens = text[at], ones = text[at + 1];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return std::nullopt;
  return unsigned(tens - '0') * 10 + unsigned(ones - '0');
}

}  // namespace

// Digits and separators only: no sign, no space (which a scanf conversion would let through).
std::optional<uint32_t> ParseTimeOfDay(const std::string& text) {
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return std::nullopt;
  auto hours = TwoDigits(text, 0), minutes = TwoDigits(text, 3), seconds = TwoDigits(text, 6),
       hundredths = TwoDigits(text, 9);
  if (!hours || !minutes || !seconds || !hundredths || *hours > 23 || *minutes > 59 || *seconds > 59)
    return std::nullopt;
  return uint32_t(((*hours * 60 + *minutes) * 60 + *seconds) * 100 + *hundredths);
}
