// Any text as a key script, and each of its items as a duration and as a time of day. What is checked:
// - a script gives keys in time order, or a one-line error naming an item with no byte a terminal
//   takes as a control: printable ASCII and whole UTF-8 characters, none of them a C1 control;
// - a duration that parses is exactly what its digits say (no wrap), and more seconds never less;
// - a time of day parses exactly when it is HH:MM:SS.hh in range, to the hundredths it says.
// An input starting with '*' repeats a short script up to 20,000 times (a count in the next two bytes),
// so that scripts long enough to pass 64 bits of microseconds are reached too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "host/text/durations.h"
#include "host/keys/key_script.h"
#include "host/run/time_of_day.h"

namespace {

void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s: '%s'\n", what, text.c_str());
  std::abort();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Printable ASCII, and UTF-8 in its shortest form of characters from A0h on (no C1 control, no
// surrogate, nothing beyond Unicode).
bool PrintableText(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t at = 0; at < text.size();) {
    unsigned char lead = bytes[at];
    if (lead >= 0x20 && lead < 0x7F) {
      ++at;
      continue;
    }
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || at + length > text.size()) return false;
    char32_t character = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
      if ((bytes[at + i] & 0xC0) != 0x80) return false;
      character = character << 6 | (bytes[at + i] & 0x3F);
    }
    char32_t least = length == 2 ? 0xA0 : length == 3 ? 0x800 : 0x10000;
    if (character < least || (character >= 0xD800 && character <= 0xDFFF) || character > 0x10FFFF) return false;
    at += length;
  }
  return true;
}

void CheckScript(const std::string& script) {
  std::string error;
  auto keys = ParseKeyScript(script, error);
  if (!keys) {
    if (error.empty() || error.find('\n') != std::string::npos) Fail("an error that is not one line", script);
    if (!PrintableText(error)) Fail("an error with a byte a terminal would take as a control", script);
    return;
  }
  for (size_t i = 1; i < keys->size(); ++i)
    if ((*keys)[i].atUs < (*keys)[i - 1].atUs) Fail("keys out of time order", script);
  for (const ScriptedKey& key : *keys)
    if (key.key.ctrlBreak ? key.key.biosCode != 0 : key.key.biosCode == 0) Fail("a key with no code", script);
}

// What the text says in microseconds, worked out wide: digits [. digits] then s, ms or us.
std::optional<unsigned __int128> DurationSays(const std::string& text) {
  size_t i = 0;
  unsigned __int128 whole = 0, fraction = 0, scale = 1;
  while (i < text.size() && IsDigit(text[i])) whole = whole * 10 + unsigned(text[i++] - '0');
  if (i == 0 || i > 9) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    size_t first = ++i;
    for (; i < text.size() && IsDigit(text[i]); ++i)
      if (i - first < 6) fraction = fraction * 10 + unsigned(text[i] - '0'), scale *= 10;
    if (i == first) return std::nullopt;
  }
  std::string unit = text.substr(i);
  unsigned __int128 unitUs = unit == "s" ? 1000000 : unit == "ms" ? 1000 : unit == "us" ? 1 : 0;
  if (unitUs == 0) return std::nullopt;
  return whole * unitUs + fraction * unitUs / scale;
}

void CheckDuration(const std::string& text) {
  auto parsed = ParseDurationUs(text);
  auto says = DurationSays(text);
  if (parsed.has_value() != says.has_value()) Fail("a duration parsed when it should not, or not when it should", text);
  if (!parsed) return;
  if (*parsed != *says) Fail("a duration that is not what its digits say", text);
  // One more in the last whole digit (where it is not a 9): never less.
  size_t last = text.find_first_not_of("0123456789");
  if (last == std::string::npos || last == 0 || text[last - 1] == '9') return;
  std::string more = text;
  ++more[last - 1];
  auto larger = ParseDurationUs(more);
  if (!larger || *larger <= *parsed) Fail("a larger duration that is not larger", text);
}

void CheckTimeOfDay(const std::string& text) {
  auto parsed = ParseTimeOfDay(text);
  bool shaped = text.size() == 11 && text[2] == ':' && text[5] == ':' && text[8] == '.';
  for (size_t i : {0, 1, 3, 4, 6, 7, 9, 10}) shaped = shaped && IsDigit(text[i]);
  if (!shaped) {
    if (parsed) Fail("a time of day from text that is not HH:MM:SS.hh", text);
    return;
  }
  auto field = [&text](size_t at) { return unsigned(text[at] - '0') * 10 + unsigned(text[at + 1] - '0'); };
  unsigned hours = field(0), minutes = field(3), seconds = field(6), hundredths = field(9);
  bool inRange = hours <= 23 && minutes <= 59 && seconds <= 59;
  if (parsed.has_value() != inRange) Fail("a time of day in range refused, or out of range taken", text);
  if (parsed && *parsed != ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths)
    Fail("a time of day that is not what it says", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (size >= 3 && text[0] == '*' && size <= 3 + 24) {
    size_t repeats = std::min(size_t(data[1] | data[2] << 8), size_t(20000));  // enough to pass 64 bits
    std::string item = text.substr(3), script;
    for (size_t i = 0; i < repeats; ++i) script += item + " ";
    CheckScript(script);
    return 0;
  }
  CheckScript(text);
  CheckDuration(text);
  CheckTimeOfDay(text);
  std::istringstream items(text);
  std::string item;
  while (items >> item) {
    CheckDuration(item);
    CheckTimeOfDay(item);
  }
  return 0;
}
