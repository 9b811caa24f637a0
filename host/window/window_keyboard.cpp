#include "host/window/window_keyboard.h"

#include <optional>

#include "host/common/cp437.h"
#include "host/common/key_names.h"
#include "host/common/pc_keyboard.h"
#include "host/common/utf8.h"

namespace {

struct Modifiers {
  bool shift, control, alt, numLock;
};

// AltGr types characters; it is no Alt.
Modifiers ModifiersOf(uint16_t mod) {
  bool altGr = mod & KMOD_MODE;
  return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0 && !altGr, (mod & KMOD_NUM) != 0};
}

struct KeypadKey {
  SDL_Scancode scancode;
  uint8_t scan;                  // the PC's scan code
  int digit;                     // -1: an operator
  const ModifiedKey* cursor;     // what it is without Num Lock
};

const KeypadKey KeypadKeys[] = {
    {SDL_SCANCODE_KP_0, 0x52, 0, &PcKeys::Insert},  {SDL_SCANCODE_KP_1, 0x4F, 1, &PcKeys::End},
    {SDL_SCANCODE_KP_2, 0x50, 2, &PcKeys::Down},    {SDL_SCANCODE_KP_3, 0x51, 3, &PcKeys::PageDown},
    {SDL_SCANCODE_KP_4, 0x4B, 4, &PcKeys::Left},    {SDL_SCANCODE_KP_5, 0x4C, 5, nullptr},
    {SDL_SCANCODE_KP_6, 0x4D, 6, &PcKeys::Right},   {SDL_SCANCODE_KP_7, 0x47, 7, &PcKeys::Home},
    {SDL_SCANCODE_KP_8, 0x48, 8, &PcKeys::Up},      {SDL_SCANCODE_KP_9, 0x49, 9, &PcKeys::PageUp},
    {SDL_SCANCODE_KP_PERIOD, 0x53, -1, &PcKeys::Delete}, {SDL_SCANCODE_KP_MULTIPLY, 0x37, -1, nullptr},
    {SDL_SCANCODE_KP_MINUS, 0x4A, -1, nullptr},     {SDL_SCANCODE_KP_PLUS, 0x4E, -1, nullptr},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, -1, nullptr},
};

const KeypadKey* Keypad(SDL_Scancode scancode) {
  for (const KeypadKey& key : KeypadKeys)
    if (key.scancode == scancode) return &key;
  return nullptr;
}

// The keys that are no character, by where they are on the keyboard.
const ModifiedKey* NamedKey(SDL_Scancode scancode, const Modifiers& held, ModifiedKey& function) {
  switch (scancode) {
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return &PcKeys::Enter;
    case SDL_SCANCODE_ESCAPE: return &PcKeys::Escape;
    case SDL_SCANCODE_BACKSPACE: return &PcKeys::Backspace;
    case SDL_SCANCODE_TAB: return &PcKeys::Tab;
    case SDL_SCANCODE_UP: return &PcKeys::Up;
    case SDL_SCANCODE_DOWN: return &PcKeys::Down;
    case SDL_SCANCODE_LEFT: return &PcKeys::Left;
    case SDL_SCANCODE_RIGHT: return &PcKeys::Right;
    case SDL_SCANCODE_HOME: return &PcKeys::Home;
    case SDL_SCANCODE_END: return &PcKeys::End;
    case SDL_SCANCODE_PAGEUP: return &PcKeys::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return &PcKeys::PageDown;
    case SDL_SCANCODE_INSERT: return &PcKeys::Insert;
    case SDL_SCANCODE_DELETE: return &PcKeys::Delete;
    default: break;
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    function = FunctionKey(scancode - SDL_SCANCODE_F1 + 1);
    return &function;
  }
  // The keypad's digits are its cursor keys without Num Lock; Shift turns that round, as on a PC.
  const KeypadKey* keypad = Keypad(scancode);
  if (keypad && keypad->cursor && held.numLock == held.shift) return keypad->cursor;
  return nullptr;
}

// The US character of a key of the main block, by where it is: what a PC's scan code names.
char UsCharacter(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return char('a' + (scancode - SDL_SCANCODE_A));
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return char('1' + (scancode - SDL_SCANCODE_1));
  switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_MINUS: return '-';
    case SDL_SCANCODE_EQUALS: return '=';
    case SDL_SCANCODE_LEFTBRACKET: return '[';
    case SDL_SCANCODE_RIGHTBRACKET: return ']';
    case SDL_SCANCODE_BACKSLASH: return '\\';
    case SDL_SCANCODE_SEMICOLON: return ';';
    case SDL_SCANCODE_APOSTROPHE: return '\'';
    case SDL_SCANCODE_GRAVE: return '`';
    case SDL_SCANCODE_COMMA: return ',';
    case SDL_SCANCODE_PERIOD: return '.';
    case SDL_SCANCODE_SLASH: return '/';
    case SDL_SCANCODE_SPACE: return ' ';
    default: return 0;
  }
}

// A letter by the layout when it has one, else by where the key is (a Cyrillic or Greek layout).
char LetterOf(const SDL_Keysym& key) {
  if (key.sym >= 'a' && key.sym <= 'z') return char(key.sym);
  char us = UsCharacter(key.scancode);
  if (us >= 'a' && us <= 'z' && (key.sym < 0x20 || key.sym > 0x7E)) return us;
  return 0;
}

// Ctrl with a character key: the control characters a PC's BIOS gives.
uint16_t ControlCombination(const SDL_Keysym& key) {
  if (char letter = LetterOf(key)) return ControlLetterKey(letter);
  switch (UsCharacter(key.scancode)) {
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
uint16_t AltCombination(const SDL_Keysym& key) {
  if (char letter = LetterOf(key)) return *AltKey(uint8_t(letter));
  char us = UsCharacter(key.scancode);
  if (us == ' ') return 0x3920;
  if (auto code = AltKey(uint8_t(us))) return *code;
  if (us) return uint16_t(PrintableKey(us) & 0xFF00);
  if (const KeypadKey* keypad = Keypad(key.scancode)) return keypad->digit < 0 ? uint16_t(keypad->scan << 8) : 0;
  return 0;
}

}  // namespace

void WindowKeyboard::Send(KeyStroke stroke, int key, uint64_t nowUs, std::vector<KeyStroke>& out) {
  out.push_back(stroke);
  typematic_.Press(key, stroke, nowUs);
}

WindowKeyboard::Action WindowKeyboard::KeyDown(const SDL_Keysym& key, uint64_t nowUs, std::vector<KeyStroke>& out) {
  Settle(nowUs, out);
  typematic_.Stop();  // a PC repeats only the last key pressed
  textAwaited_ = false;
  Modifiers held = ModifiersOf(key.mod);
  SDL_Scancode scancode = key.scancode;

  bool plain = !held.shift && !held.control && !held.alt;
  if (((scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) && held.alt && !held.control) ||
      (scancode == SDL_SCANCODE_F11 && plain))
    return Action::ToggleFullScreen;
  if ((scancode == SDL_SCANCODE_PAUSE || scancode == SDL_SCANCODE_SCROLLLOCK) && held.control) {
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
  bool rightAltOnly = (key.mod & KMOD_RALT) && !(key.mod & KMOD_LALT);
  if (held.alt && !held.control && rightAltOnly && UsCharacter(scancode)) {  // AltGr, or Alt: its text tells
    rightAltCode_ = AltCombination(key);
    rightAltKey_ = key.sym;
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

void WindowKeyboard::KeyUp(const SDL_Keysym& key, uint64_t nowUs, std::vector<KeyStroke>& out) {
  Settle(nowUs, out);
  typematic_.Release(key.scancode);
  if ((key.scancode == SDL_SCANCODE_LALT || key.scancode == SDL_SCANCODE_RALT) && altNumber_) {
    if (altValue_ % 256 != 0) out.push_back(KeyStroke{uint16_t(altValue_ % 256), false});
    altNumber_ = false;
    altValue_ = 0;
  }
}

void WindowKeyboard::Settle(uint64_t nowUs, std::vector<KeyStroke>& out) {
  if (rightAltCode_ == 0) return;
  Send(KeyStroke{rightAltCode_, false}, textKey_, nowUs, out);
  rightAltCode_ = 0;
  textAwaited_ = false;
}

void WindowKeyboard::Text(const char* utf8, uint64_t nowUs, std::vector<KeyStroke>& out) {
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

void WindowKeyboard::Release() {
  rightAltCode_ = 0;
  typematic_.Stop();
  textAwaited_ = false;
  altNumber_ = false;
  altValue_ = 0;
}
