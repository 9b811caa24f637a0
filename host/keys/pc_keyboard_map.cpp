#include "host/keys/pc_keyboard_map.h"

#include <optional>

#include "host/text/cp437.h"
#include "host/keys/keyboard_usage.h"
#include "host/keys/key_names.h"
#include "host/keys/pc_keyboard.h"
#include "host/text/utf8.h"

namespace {

struct KeypadKey {
  int usage;
  uint8_t scan;                  // the PC's scan code
  int digit;                     // -1: an operator
  const ModifiedKey* cursor;     // what it is without Num Lock
};

const KeypadKey KeypadKeys[] = {
    {KeyUsage::Numpad0, 0x52, 0, &PcKeys::Insert},  {KeyUsage::Numpad1, 0x4F, 1, &PcKeys::End},
    {KeyUsage::Numpad1 + 1, 0x50, 2, &PcKeys::Down},    {KeyUsage::Numpad1 + 2, 0x51, 3, &PcKeys::PageDown},
    {KeyUsage::Numpad1 + 3, 0x4B, 4, &PcKeys::Left},    {KeyUsage::Numpad1 + 4, 0x4C, 5, nullptr},
    {KeyUsage::Numpad1 + 5, 0x4D, 6, &PcKeys::Right},   {KeyUsage::Numpad1 + 6, 0x47, 7, &PcKeys::Home},
    {KeyUsage::Numpad1 + 7, 0x48, 8, &PcKeys::Up},      {KeyUsage::Numpad1 + 8, 0x49, 9, &PcKeys::PageUp},
    {KeyUsage::NumpadDecimal, 0x53, -1, &PcKeys::Delete}, {KeyUsage::NumpadMultiply, 0x37, -1, nullptr},
    {KeyUsage::NumpadSubtract, 0x4A, -1, nullptr},     {KeyUsage::NumpadAdd, 0x4E, -1, nullptr},
    {KeyUsage::NumpadDivide, 0x35, -1, nullptr},
};

const KeypadKey* Keypad(int usage) {
  for (const KeypadKey& key : KeypadKeys)
    if (key.usage == usage) return &key;
  return nullptr;
}

// The keys that are no character, by where they are on the keyboard.
const ModifiedKey* NamedKey(int scancode, const HostKey& held, ModifiedKey& function) {
  switch (scancode) {
    case KeyUsage::Enter: case KeyUsage::NumpadEnter: return &PcKeys::Enter;
    case KeyUsage::Escape: return &PcKeys::Escape;
    case KeyUsage::Backspace: return &PcKeys::Backspace;
    case KeyUsage::Tab: return &PcKeys::Tab;
    case KeyUsage::ArrowUp: return &PcKeys::Up;
    case KeyUsage::ArrowDown: return &PcKeys::Down;
    case KeyUsage::ArrowLeft: return &PcKeys::Left;
    case KeyUsage::ArrowRight: return &PcKeys::Right;
    case KeyUsage::Home: return &PcKeys::Home;
    case KeyUsage::End: return &PcKeys::End;
    case KeyUsage::PageUp: return &PcKeys::PageUp;
    case KeyUsage::PageDown: return &PcKeys::PageDown;
    case KeyUsage::Insert: return &PcKeys::Insert;
    case KeyUsage::Delete: return &PcKeys::Delete;
    default: break;
  }
  if (scancode >= KeyUsage::F1 && scancode <= KeyUsage::F12) {
    function = FunctionKey(scancode - KeyUsage::F1 + 1);
    return &function;
  }
  // The keypad's digits are its cursor keys without Num Lock; Shift turns that round, as on a PC.
  const KeypadKey* keypad = Keypad(scancode);
  if (keypad && keypad->cursor && held.numLock == held.shift) return keypad->cursor;
  return nullptr;
}

// The US character of a key of the main block, by where it is: what a PC's scan code names.
char UsCharacter(int scancode) {
  if (scancode >= KeyUsage::A && scancode <= KeyUsage::Z) return char('a' + (scancode - KeyUsage::A));
  if (scancode >= KeyUsage::Digit1 && scancode <= KeyUsage::Digit9) return char('1' + (scancode - KeyUsage::Digit1));
  switch (scancode) {
    case KeyUsage::Digit0: return '0';
    case KeyUsage::Minus: return '-';
    case KeyUsage::Equal: return '=';
    case KeyUsage::BracketLeft: return '[';
    case KeyUsage::BracketRight: return ']';
    case KeyUsage::Backslash: return '\\';
    case KeyUsage::Semicolon: return ';';
    case KeyUsage::Quote: return '\'';
    case KeyUsage::Backquote: return '`';
    case KeyUsage::Comma: return ',';
    case KeyUsage::Period: return '.';
    case KeyUsage::Slash: return '/';
    case KeyUsage::Space: return ' ';
    default: return 0;
  }
}

// A letter by the layout when it has one, else by where the key is (a Cyrillic or Greek layout).
char LetterOf(const HostKey& key) {
  if (key.layoutKey >= 'a' && key.layoutKey <= 'z') return char(key.layoutKey);
  char us = UsCharacter(key.usage);
  if (us >= 'a' && us <= 'z' && (key.layoutKey < 0x20 || key.layoutKey > 0x7E)) return us;
  return 0;
}

// Ctrl with a character key: the control characters a PC's BIOS gives.
uint16_t ControlCombination(const HostKey& key) {
  if (char letter = LetterOf(key)) return ControlLetterKey(letter);
  switch (UsCharacter(key.usage)) {
    case '2': return 0x0300;   // Ctrl-@
    case '6': return 0x071E;   // Ctrl-^
    case '-': return 0x0C1F;   // Ctrl-_
    case '[': return 0x1A1B;
    case ']': return 0x1B1D;
    case '\\': return 0x2B1C;
    case ' ': return 0x3920;
    default: return 0;
  }
}

// Alt with a character key: its scan code alone (the top row's digits, minus and equals have
// codes of their own); Alt with the space bar is a space.
uint16_t AltCombination(const HostKey& key) {
  if (char letter = LetterOf(key)) return *AltKey(uint8_t(letter));
  char us = UsCharacter(key.usage);
  if (us == ' ') return 0x3920;
  if (auto code = AltKey(uint8_t(us))) return *code;
  if (us) return uint16_t(PrintableKey(us) & 0xFF00);
  if (const KeypadKey* keypad = Keypad(key.usage)) return keypad->digit < 0 ? uint16_t(keypad->scan << 8) : 0;
  return 0;
}

}  // namespace

bool PcKeyboardMap::TogglesFullScreen(const HostKey& key) {
  bool plain = !key.shift && !key.control && !key.alt;
  return ((key.usage == KeyUsage::Enter || key.usage == KeyUsage::NumpadEnter) && key.alt && !key.control) ||
         (key.usage == KeyUsage::F1 + 10 && plain);
}

void PcKeyboardMap::Send(KeyStroke stroke, int key, uint64_t nowUs, std::vector<KeyStroke>& out) {
  out.push_back(stroke);
  typematic_.Press(key, stroke, nowUs);
}

PcKeyboardMap::Action PcKeyboardMap::KeyDown(const HostKey& key, uint64_t nowUs, std::vector<KeyStroke>& out) {
  Settle(nowUs, out);
  typematic_.Stop();  // a PC repeats only the last key pressed
  textAwaited_ = false;
  const HostKey& held = key;
  int scancode = key.usage;

  if (TogglesFullScreen(key)) return Action::ToggleFullScreen;
  if ((scancode == KeyUsage::Pause || scancode == KeyUsage::ScrollLock) && held.control) {
    out.push_back(KeyStroke{0, true});
    return Action::None;
  }
  const KeypadKey* keypad = Keypad(scancode);
  if (held.alt && !held.control && keypad && keypad->digit >= 0) {
    altNumber_ = true;
    altValue_ = (altValue_ * 10 + unsigned(keypad->digit)) % 1000;
    return Action::None;
  }
  ModifiedKey function;
  if (const ModifiedKey* named = NamedKey(scancode, held, function)) {
    if (uint16_t code = named->With(held.shift, held.control, held.alt)) Send(KeyStroke{code, false}, scancode, nowUs, out);
    return Action::None;
  }
  if (held.alt && !held.control && key.rightAltOnly && UsCharacter(scancode)) {  // AltGr, or Alt: its text tells
    rightAltCode_ = AltCombination(key);
    rightAltKey_ = key.layoutKey;
    textAwaited_ = true;
    textKey_ = scancode;
    return Action::None;
  }
  if (held.control || held.alt) {
    uint16_t code = held.control && held.alt ? 0 : held.control ? ControlCombination(key) : AltCombination(key);
    if (code) Send(KeyStroke{code, false}, scancode, nowUs, out);
    return Action::None;
  }
  textAwaited_ = true;  // a character key: the text it types follows
  textKey_ = scancode;
  return Action::None;
}

void PcKeyboardMap::KeyUp(const HostKey& key, uint64_t nowUs, std::vector<KeyStroke>& out) {
  Settle(nowUs, out);
  typematic_.Release(key.usage);
  if ((key.usage == KeyUsage::AltLeft || key.usage == KeyUsage::AltRight) && altNumber_) {
    if (altValue_ % 256 != 0) out.push_back(KeyStroke{uint16_t(altValue_ % 256), false});
    altNumber_ = false;
    altValue_ = 0;
  }
}

void PcKeyboardMap::Settle(uint64_t nowUs, std::vector<KeyStroke>& out) {
  if (rightAltCode_ == 0) return;
  Send(KeyStroke{rightAltCode_, false}, textKey_, nowUs, out);
  rightAltCode_ = 0;
  textAwaited_ = false;
}

void PcKeyboardMap::Text(const char* utf8, uint64_t nowUs, std::vector<KeyStroke>& out) {
  if (!textAwaited_) return;  // typed by a key that was already taken (with Ctrl or Alt, say)
  if (rightAltCode_ != 0) {
    std::u32string typed = DecodeUtf8(utf8);
    bool ownCharacter = typed.size() == 1 && (typed[0] == char32_t(rightAltKey_) ||
                                              (rightAltKey_ >= 'a' && rightAltKey_ <= 'z' &&
                                               typed[0] == char32_t(rightAltKey_ - 'a' + 'A')));
    if (ownCharacter) {  // the right Alt is Alt here
      Settle(nowUs, out);
      return;
    }
    rightAltCode_ = 0;  // AltGr: what it typed is the key
  }
  const KeypadKey* keypad = Keypad(textKey_);
  for (char32_t character : DecodeUtf8(utf8)) {
    auto code = UnicodeToCp437(character);
    if (!code) continue;  // no character of the PC's
    uint16_t scan = 0;    // as if typed with Alt and the keypad
    if (keypad) scan = keypad->scan;
    else if (*code >= 0x20 && *code < 0x7F) scan = uint16_t(PrintableKey(char(*code)) >> 8);
    Send(KeyStroke{uint16_t(scan << 8 | *code), false}, textKey_, nowUs, out);
  }
}

void PcKeyboardMap::Release() {
  rightAltCode_ = 0;
  typematic_.Stop();
  textAwaited_ = false;
  altNumber_ = false;
  altValue_ = 0;
}
