/*
 * Finds the BIOS word for a key's name, from two tables and a few patterns. KeyByName tries single
 * characters and exact names first, then works out numbered function keys and Alt with a letter.
 * Both the single characters and the Alt letters get their scan codes through PrintableKey.
 */
#include "host/keys/key_names.h"

#include <cstring>

namespace {

// Scan codes of the character keys, in the order of their unshifted and shifted characters.
struct KeyCap {
  uint8_t scan;
  char plain, shifted;
};

const KeyCap KeyCaps[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'}, {0x07, '6', '^'},
    {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'}, {0x0C, '-', '_'}, {0x0D, '=', '+'},
    {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'}, {0x13, 'r', 'R'}, {0x14, 't', 'T'}, {0x15, 'y', 'Y'},
    {0x16, 'u', 'U'}, {0x17, 'i', 'I'}, {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '[', '{'}, {0x1B, ']', '}'},
    {0x1E, 'a', 'A'}, {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'}, {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'}, {0x29, '`', '~'},
    {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'}, {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},
    {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'}, {0x34, '.', '>'}, {0x35, '/', '?'}, {0x39, ' ', ' '},
};

struct NamedKey {
  const char* name;
  uint16_t code;
};

// F11 and F12 are listed because their codes don't continue the run from which f1-f10 are
// computed.
const NamedKey NamedKeys[] = {
    {"esc", 0x011B},  {"enter", 0x1C0D}, {"space", 0x3920}, {"tab", 0x0F09},  {"backspace", 0x0E08},
    {"up", 0x4800},   {"down", 0x5000},  {"left", 0x4B00},  {"right", 0x4D00}, {"home", 0x4700},
    {"end", 0x4F00},  {"pgup", 0x4900},  {"pgdn", 0x5100},  {"ins", 0x5200},  {"del", 0x5300},
    {"f11", 0x8500},  {"f12", 0x8600},   {"alt-f11", 0x8B00}, {"alt-f12", 0x8C00}, {"ctrl-c", 0x2E03},
};

}  // namespace

uint16_t PrintableKey(char character) {
  // Either character finds the key, but the low byte keeps the one asked for: 'a' gives 1E61h, 'A'
  // 1E41h. A character on no key gives 0.
  for (const KeyCap& cap : KeyCaps)
    if (cap.plain == character || cap.shifted == character) return uint16_t((cap.scan << 8) | uint8_t(character));
  return 0;
}

std::optional<KeyStroke> KeyByName(const std::string& name) {
  if (name.size() == 1 && name[0] >= 0x20 && name[0] < 0x7F) return KeyStroke{PrintableKey(name[0]), false};
  // Break has no key word, so it is told by the flag alone.
  if (name == "ctrl-break") return KeyStroke{0, true};
  for (const NamedKey& key : NamedKeys)
    if (name == key.name) return KeyStroke{key.code, false};
  // f1-f10 are scan codes 3Bh-44h, Alt with them 68h-71h.
  auto functionNumber = [](const std::string& digits) {
    // 0 means no valid number. A leading zero is refused, so "f01" is no key, and two digits at
    // most keep std::stoi within range.
    if (digits.empty() || digits.size() > 2 || digits[0] == '0') return 0;
    for (char c : digits)
      if (c < '0' || c > '9') return 0;
    return std::stoi(digits);
  };
  if (name.size() >= 2 && name[0] == 'f') {
    int n = functionNumber(name.substr(1));
    // f1 gives 3Ah + 1 = 3Bh, so 3B00h. Names such as "f13" fall through to the end and give
    // nothing.
    if (n >= 1 && n <= 10) return KeyStroke{uint16_t((0x3A + n) << 8), false};
  }
  if (name.rfind("alt-f", 0) == 0) {
    int n = functionNumber(name.substr(5));
    if (n >= 1 && n <= 10) return KeyStroke{uint16_t((0x67 + n) << 8), false};
  }
  // "alt-f" also gets here, since its empty number gave 0 above. The mask drops the character: 'x'
  // is 2D78h, so "alt-x" is 2D00h.
  if (name.size() == 5 && name.rfind("alt-", 0) == 0 && name[4] >= 'a' && name[4] <= 'z')
    return KeyStroke{uint16_t(PrintableKey(name[4]) & 0xFF00), false};
  return std::nullopt;
}
