#include "host/terminal_protocol/key_sequences.h"

#include <span>

#include "host/keys/key_names.h"
#include "host/keys/pc_keyboard.h"
#include "host/text/cp437.h"

namespace {

using namespace PcKeys;

// How a key's control sequence carries its parameters.
enum class Form {
  Cursor,    // CSI X, CSI 1 X, CSI 1 ; m X: a first parameter other than 1 is no key
  Numbered,  // CSI n ~, CSI n ; m ~: the key's number first
  Bare,      // CSI X and nothing more, as bulletin-board terminals send them: the key alone
  OneValue,  // CSI X or CSI n X, whatever n: the key alone
};

struct SequenceKey {
  char final;
  Form form;
  int number;  // Numbered: the first parameter
  ModifiedKey key;
};

// A key with no code for any modifier: the modifier makes it none.
constexpr ModifiedKey Unmodified(uint16_t code) { return {code, 0, 0, 0}; }

// Where a final byte has rows of more than one key, the first that fits the parameters counts.
std::span<const SequenceKey> ControlSequenceKeys() {
  static const SequenceKey keys[] = {
      {'A', Form::Cursor, 0, Up},
      {'B', Form::Cursor, 0, Down},
      {'C', Form::Cursor, 0, Right},
      {'D', Form::Cursor, 0, Left},
      {'H', Form::Cursor, 0, Home},
      {'F', Form::Cursor, 0, End},
      {'P', Form::Cursor, 0, FunctionKey(1)},  // F1-F4 with a modifier: CSI 1 ; m P
      {'Q', Form::Cursor, 0, FunctionKey(2)},
      {'R', Form::Cursor, 0, FunctionKey(3)},
      {'S', Form::Cursor, 0, FunctionKey(4)},
      {'~', Form::Numbered, 1, Home},
      {'~', Form::Numbered, 7, Home},
      {'~', Form::Numbered, 2, Insert},
      {'~', Form::Numbered, 3, Delete},
      {'~', Form::Numbered, 4, End},
      {'~', Form::Numbered, 8, End},
      {'~', Form::Numbered, 5, PageUp},
      {'~', Form::Numbered, 6, PageDown},
      {'~', Form::Numbered, 11, FunctionKey(1)},
      {'~', Form::Numbered, 12, FunctionKey(2)},
      {'~', Form::Numbered, 13, FunctionKey(3)},
      {'~', Form::Numbered, 14, FunctionKey(4)},
      {'~', Form::Numbered, 15, FunctionKey(5)},
      {'~', Form::Numbered, 17, FunctionKey(6)},
      {'~', Form::Numbered, 18, FunctionKey(7)},
      {'~', Form::Numbered, 19, FunctionKey(8)},
      {'~', Form::Numbered, 20, FunctionKey(9)},
      {'~', Form::Numbered, 21, FunctionKey(10)},
      {'~', Form::Numbered, 23, FunctionKey(11)},
      {'~', Form::Numbered, 24, FunctionKey(12)},
      {'Z', Form::OneValue, 0, Unmodified(0x0F00)},  // Shift-Tab
      {'K', Form::Bare, 0, End},
      {'V', Form::Bare, 0, PageUp},
      {'U', Form::Bare, 0, PageDown},
      {'@', Form::Bare, 0, Insert},
  };
  return keys;
}

std::span<const SequenceKey> SingleShiftKeys() {
  static const SequenceKey keys[] = {
      {'A', Form::Cursor, 0, Up},
      {'B', Form::Cursor, 0, Down},
      {'C', Form::Cursor, 0, Right},
      {'D', Form::Cursor, 0, Left},
      {'H', Form::Cursor, 0, Home},
      {'F', Form::Cursor, 0, End},
      {'P', Form::Cursor, 0, FunctionKey(1)},
      {'Q', Form::Cursor, 0, FunctionKey(2)},
      {'R', Form::Cursor, 0, FunctionKey(3)},
      {'S', Form::Cursor, 0, FunctionKey(4)},
      {'M', Form::Cursor, 0, Unmodified(0x1C0D)},  // keypad Enter in application mode
  };
  return keys;
}

// Up to four numbers separated by ';', an empty one as 0: nothing else is in a key's sequence (no
// private marker, no ':' sub-parameters).
struct Parameters {
  int values[4] = {0, 0, 0, 0};
  int count = 0;
};

std::optional<Parameters> ParametersOf(std::string_view text) {
  Parameters p;
  if (text.empty()) return p;
  p.count = 1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      int& value = p.values[p.count - 1];
      if (value < 100000) value = value * 10 + (c - '0');
    } else if (c == ';' && p.count < 4) {
      ++p.count;
    } else {
      return std::nullopt;
    }
  }
  return p;
}

bool Fits(const SequenceKey& key, const Parameters& p) {
  switch (key.form) {
    case Form::Cursor: return p.count == 0 || p.values[0] <= 1;
    case Form::Numbered: return p.count >= 1 && p.values[0] == key.number;
    case Form::Bare: return p.count == 0;
    case Form::OneValue: return p.count <= 1;
  }
  return false;
}

// The xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta). Meta counts as Alt; Ctrl and
// Alt together name no key of a PC.
std::optional<uint16_t> WithModifier(const ModifiedKey& key, int modifier) {
  if (modifier < 1 || modifier > 16) return std::nullopt;
  int bits = modifier - 1;
  bool shift = bits & 1, alt = bits & (2 | 8), control = bits & 4;
  uint16_t code = key.With(shift, control, alt);
  if (code == 0) return std::nullopt;
  return code;
}

// A control byte's key, 00h-1Fh (ESC and Ctrl-C are the parser's), and DEL's at 20h.
struct ControlBytes {
  uint16_t codes[33] = {};
  ControlBytes() {
    for (uint8_t byte = 0x01; byte <= 0x1A; ++byte) codes[byte] = ControlLetterKey(char('a' + byte - 1));
    codes[0x00] = 0x0300;  // Ctrl-2 (Ctrl-@)
    codes[0x08] = 0x0E08;  // Backspace as some terminals send it
    codes[0x09] = 0x0F09;  // Tab
    codes[0x0A] = 0x1C0A;  // Ctrl-Enter
    codes[0x0D] = 0x1C0D;  // Enter
    codes[0x1C] = 0x2B1C;  // Ctrl-backslash
    codes[0x1D] = 0x1B1D;  // Ctrl-]
    codes[0x1E] = 0x071E;  // Ctrl-6
    codes[0x1F] = 0x0C1F;  // Ctrl-minus
    codes[0x20] = 0x0E08;  // DEL: Backspace
  }
};

// The printable characters' keys, looked up once.
struct PrintableKeys {
  uint16_t codes[0x80] = {};
  PrintableKeys() {
    for (int character = 0x20; character < 0x7F; ++character) codes[character] = PrintableKey(char(character));
  }
};

}  // namespace

std::optional<uint16_t> KeyOfControlSequence(std::string_view parameters, std::string_view intermediates, char final) {
  if (!intermediates.empty()) return std::nullopt;  // mouse reports and the like
  std::optional<Parameters> p = ParametersOf(parameters);
  if (!p) return std::nullopt;
  for (const SequenceKey& key : ControlSequenceKeys()) {
    if (key.final != final || !Fits(key, *p)) continue;
    int modifier = p->count >= 2 && p->values[1] != 0 ? p->values[1] : 1;
    return WithModifier(key.key, modifier);
  }
  return std::nullopt;
}

std::optional<uint16_t> KeyOfSingleShift(int modifier, char final) {
  for (const SequenceKey& key : SingleShiftKeys())
    if (key.final == final) return WithModifier(key.key, modifier);
  return std::nullopt;
}

std::optional<uint16_t> KeyOfLinuxConsole(char final) {
  if (final >= 'A' && final <= 'E') return FunctionKey(final - 'A' + 1).plain;
  return std::nullopt;
}

uint16_t KeyOfControlByte(uint8_t byte) {
  static const ControlBytes controls;
  return controls.codes[byte == 0x7F ? 0x20 : byte & 0x1F];
}

uint16_t KeyOfPrintable(uint8_t character) {
  static const PrintableKeys printable;
  return printable.codes[character & 0x7F];
}

std::optional<uint16_t> KeyOfTypedCharacter(char32_t character) {
  std::optional<uint8_t> code = UnicodeToCp437(character);
  if (!code || *code < 0x80) return std::nullopt;
  return *code;
}
