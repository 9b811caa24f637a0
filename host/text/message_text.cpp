#include "host/text/message_text.h"

#include <cstdio>

std::string QuotedForMessage(std::string_view text) {
  std::string quoted;
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      quoted += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      quoted += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      quoted += escape;
    }
  }
  return quoted;
}
