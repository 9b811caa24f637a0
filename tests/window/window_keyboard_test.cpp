// The window's keys as a PC keyboard's BIOS stores them: SDL's key events and typed text in, key
// strokes out, for a table of keys with and without Shift, Ctrl, Alt and AltGr, Num Lock and the
// user's layout; the window's own keys; and the typematic repeat, with time passed in.
#include "host/window/window_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Press {
  SDL_Scancode scancode;
  SDL_Keycode sym;
  uint16_t mod;
  const char* text;  // what the key typed, if anything
};

struct Pressed {
  std::vector<KeyStroke> keys;
  bool fullScreen = false;
};

// A key down and up as SDL reports it: the key, its text, the end of the events, the key let go.
Pressed Type(WindowKeyboard& keyboard, const std::vector<Press>& presses, uint64_t nowUs = 0) {
  Pressed result;
  for (const Press& press : presses) {
    SDL_Keysym key{press.scancode, press.sym, press.mod, 0};
    if (keyboard.KeyDown(key, nowUs, result.keys) == WindowKeyboard::Action::ToggleFullScreen) result.fullScreen = true;
    if (press.text) keyboard.Text(press.text, nowUs, result.keys);
    keyboard.Settle(nowUs, result.keys);
  }
  for (const Press& press : presses) {
    SDL_Keysym key{press.scancode, press.sym, press.mod, 0};
    keyboard.KeyUp(key, nowUs, result.keys);
  }
  return result;
}

std::string Words(const std::vector<KeyStroke>& keys) {
  std::string words;
  for (const KeyStroke& key : keys) {
    char word[8];
    std::snprintf(word, sizeof word, "%04X ", key.biosCode);
    words += key.ctrlBreak ? std::string("break ") : std::string(word);
  }
  return words;
}

TEST(WindowKeyboard, KeysBecomeThoseOfAPcKeyboard) {
  const uint16_t Num = KMOD_NUM, Shift = KMOD_LSHIFT, Ctrl = KMOD_LCTRL, Alt = KMOD_LALT, RightAlt = KMOD_RALT;
  struct Case {
    const char* name;
    std::vector<Press> presses;
    const char* words;
  };
  const Case cases[] = {
      {"a letter", {{SDL_SCANCODE_A, 'a', 0, "a"}}, "1E61 "},
      {"with Shift", {{SDL_SCANCODE_A, 'a', Shift, "A"}}, "1E41 "},
      {"with Ctrl", {{SDL_SCANCODE_A, 'a', Ctrl, nullptr}}, "1E01 "},
      {"Ctrl-C", {{SDL_SCANCODE_C, 'c', Ctrl, nullptr}}, "2E03 "},
      {"with Alt, whatever text follows", {{SDL_SCANCODE_A, 'a', Alt, "a"}}, "1E00 "},
      {"Ctrl and Alt: no PC key", {{SDL_SCANCODE_A, 'a', Ctrl | Alt, nullptr}}, ""},
      {"a digit", {{SDL_SCANCODE_1, '1', 0, "1"}}, "0231 "},
      {"Alt with a digit", {{SDL_SCANCODE_1, '1', Alt, nullptr}}, "7800 "},
      {"Alt with minus", {{SDL_SCANCODE_MINUS, '-', Alt, nullptr}}, "8200 "},
      {"Alt with a bracket", {{SDL_SCANCODE_LEFTBRACKET, '[', Alt, nullptr}}, "1A00 "},
      {"Alt with the space bar", {{SDL_SCANCODE_SPACE, ' ', Alt, nullptr}}, "3920 "},
      {"Ctrl with 2", {{SDL_SCANCODE_2, '2', Ctrl, nullptr}}, "0300 "},
      {"Ctrl with a backslash", {{SDL_SCANCODE_BACKSLASH, '\\', Ctrl, nullptr}}, "2B1C "},
      {"punctuation by its text", {{SDL_SCANCODE_1, '1', Shift, "!"}}, "0221 "},
      {"Enter", {{SDL_SCANCODE_RETURN, SDLK_RETURN, 0, nullptr}}, "1C0D "},
      {"the keypad's Enter", {{SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, Num, nullptr}}, "1C0D "},
      {"Ctrl-Enter", {{SDL_SCANCODE_RETURN, SDLK_RETURN, Ctrl, nullptr}}, "1C0A "},
      {"Esc", {{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, nullptr}}, "011B "},
      {"Backspace", {{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, nullptr}}, "0E08 "},
      {"Ctrl-Backspace", {{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, Ctrl, nullptr}}, "0E7F "},
      {"Tab", {{SDL_SCANCODE_TAB, SDLK_TAB, 0, nullptr}}, "0F09 "},
      {"Shift-Tab", {{SDL_SCANCODE_TAB, SDLK_TAB, Shift, nullptr}}, "0F00 "},
      {"an arrow", {{SDL_SCANCODE_UP, SDLK_UP, 0, nullptr}}, "4800 "},
      {"Ctrl with an arrow", {{SDL_SCANCODE_LEFT, SDLK_LEFT, Ctrl, nullptr}}, "7300 "},
      {"Alt with Page Down", {{SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, Alt, nullptr}}, "A100 "},
      {"F5 alone and with Shift, Ctrl, Alt",
       {{SDL_SCANCODE_F5, SDLK_F5, 0, nullptr}, {SDL_SCANCODE_F5, SDLK_F5, Shift, nullptr},
        {SDL_SCANCODE_F5, SDLK_F5, Ctrl, nullptr}, {SDL_SCANCODE_F5, SDLK_F5, Alt, nullptr}},
       "3F00 5800 6200 6C00 "},
      {"F11 with Shift, Ctrl, Alt",
       {{SDL_SCANCODE_F11, SDLK_F11, Shift, nullptr}, {SDL_SCANCODE_F11, SDLK_F11, Ctrl, nullptr},
        {SDL_SCANCODE_F11, SDLK_F11, Alt, nullptr}},
       "8700 8900 8B00 "},
      {"F12", {{SDL_SCANCODE_F12, SDLK_F12, 0, nullptr}}, "8600 "},
      {"Ctrl-Break", {{SDL_SCANCODE_PAUSE, SDLK_PAUSE, Ctrl, nullptr}}, "break "},
      {"Ctrl-Scroll Lock, the break of older keyboards", {{SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, Ctrl, nullptr}},
       "break "},
      {"Pause alone stores nothing", {{SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, nullptr}}, ""},
      {"a keypad digit with Num Lock", {{SDL_SCANCODE_KP_8, SDLK_KP_8, Num, "8"}}, "4838 "},
      {"a keypad digit without it", {{SDL_SCANCODE_KP_8, SDLK_KP_8, 0, nullptr}}, "4800 "},
      {"with Num Lock and Shift", {{SDL_SCANCODE_KP_8, SDLK_KP_8, Num | Shift, nullptr}}, "4800 "},
      {"the keypad's star", {{SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, 0, "*"}}, "372A "},
      {"Alt with 6 and 5 on the keypad: A",
       {{SDL_SCANCODE_LALT, SDLK_LALT, Alt, nullptr}, {SDL_SCANCODE_KP_6, SDLK_KP_6, Alt, nullptr},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, Alt, nullptr}},
       "0041 "},
      {"a letter of code page 437 on its key", {{SDL_SCANCODE_APOSTROPHE, 0xE4, 0, "\xC3\xA4"}}, "0084 "},
      {"a character code page 437 lacks", {{SDL_SCANCODE_E, 'e', KMOD_MODE, "\xE2\x82\xAC"}}, ""},
      {"a German z on the key of the US y", {{SDL_SCANCODE_Y, 'z', 0, "z"}}, "2C7A "},
      {"AltGr as SDL names it", {{SDL_SCANCODE_Q, 'q', KMOD_MODE, "@"}}, "0340 "},
      {"the right Alt typing a character of its own: AltGr", {{SDL_SCANCODE_Q, 'q', RightAlt, "@"}}, "0340 "},
      {"the right Alt typing its key's own: Alt", {{SDL_SCANCODE_Q, 'q', RightAlt, "q"}}, "1000 "},
      {"the right Alt typing nothing: Alt", {{SDL_SCANCODE_Q, 'q', RightAlt, nullptr}}, "1000 "},
      {"Ctrl with a Cyrillic layout's letter: by the key", {{SDL_SCANCODE_A, 0x444, Ctrl, nullptr}}, "1E01 "},
      {"a dead key, then its letter", {{SDL_SCANCODE_GRAVE, 0, 0, nullptr}, {SDL_SCANCODE_E, 'e', 0, "\xC3\xA8"}},
       "008A "},
      {"a key that types nothing", {{SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, Shift, nullptr}}, ""},
  };
  for (const Case& c : cases) {
    WindowKeyboard keyboard;
    Pressed pressed = Type(keyboard, c.presses);
    EXPECT_EQ(Words(pressed.keys), c.words) << c.name;
    EXPECT_FALSE(pressed.fullScreen) << c.name;
  }
}

TEST(WindowKeyboard, AltEnterAndF11BelongToTheWindow) {
  struct Case {
    const char* name;
    Press press;
  };
  const Case cases[] = {
      {"Alt+Enter", {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, nullptr}},
      {"the right Alt with the keypad's Enter", {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT, nullptr}},
      {"F11", {SDL_SCANCODE_F11, SDLK_F11, 0, nullptr}},
  };
  for (const Case& c : cases) {
    WindowKeyboard keyboard;
    Pressed pressed = Type(keyboard, {c.press});
    EXPECT_TRUE(pressed.fullScreen) << c.name;
    EXPECT_EQ(Words(pressed.keys), "") << c.name << ": nothing reaches the program";
  }
}

TEST(WindowKeyboard, AHeldKeyRepeatsAsAPcsDoes) {
  struct Case {
    const char* name;
    uint64_t letGoUs;        // of the first key
    uint64_t secondKeyUs;    // 0: none
    std::vector<uint64_t> looks;  // when the repeats are asked for
    const char* words;
  };
  const uint64_t P = Typematic::PeriodUs;
  const Case cases[] = {
      {"not before the delay", 10000000, 0, {100000, 499999}, "1E61 "},
      {"after it, 10.9 a second",
       10000000, 0, {500000, 500000 + P - 1, 500000 + P, 500000 + 2 * P, 500000 + 10 * P},
       "1E61 1E61 1E61 1E61 1E61 "},
      {"until let go", 600000, 0, {500000, 700000, 2000000}, "1E61 1E61 "},
      {"another key takes over", 10000000, 300000, {600000, 800000, 900000}, "1E61 3062 3062 3062 "},
      {"after a long stall, one", 10000000, 0, {5000000, 5000001, 5000000 + P}, "1E61 1E61 1E61 "},
  };
  for (const Case& c : cases) {
    WindowKeyboard keyboard;
    std::vector<KeyStroke> keys;
    SDL_Keysym a{SDL_SCANCODE_A, 'a', 0, 0}, b{SDL_SCANCODE_B, 'b', 0, 0};
    keyboard.KeyDown(a, 0, keys);
    keyboard.Text("a", 0, keys);
    bool secondDown = false, letGo = false;
    for (uint64_t at : c.looks) {
      if (c.secondKeyUs && !secondDown && at >= c.secondKeyUs) {
        keyboard.KeyDown(b, c.secondKeyUs, keys);
        keyboard.Text("b", c.secondKeyUs, keys);
        secondDown = true;
      }
      if (!letGo && at >= c.letGoUs) {
        keyboard.KeyUp(a, c.letGoUs, keys);
        letGo = true;
      }
      keyboard.Repeat(at, keys);
    }
    EXPECT_EQ(Words(keys), c.words) << c.name;
  }
}

}  // namespace
