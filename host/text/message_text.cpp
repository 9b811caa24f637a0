#include "host/text/message_text.h"

#include <cstdio>

#include "host/text/utf8.h"

namespace {

// A character beyond ASCII shown as itself: not a C1 control (80h-9Fh), a surrogate or beyond
// Unicode, and in its shortest form (an overlong form hides what it is).
bool ShownAsItself(const Utf8Step& step) {
  char32_t c = step.character;
  if (step.kind != Utf8Step::Kind::Character || c < 0xA0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
    return false;
  size_t shortest = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  return step.length == shortest;
}

}  // namespace

std::string QuotedForMessage(std::string_view text) {
  std::string quoted;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size();) {
    uint8_t byte = bytes[at];
    if (byte >= 0x80) {
      Utf8Step step = DecodeUtf8Step(bytes + at, text.size() - at);
      if (ShownAsItself(step)) {
        quoted += text.substr(at, step.length);
        at += step.length;
        continue;
      }
    }
    if (byte == '\\') {
      quoted += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      quoted += char(byte);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      quoted += escape;
    }
    ++at;
  }
  return quoted;
}
