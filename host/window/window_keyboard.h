// The window's keyboard: SDL's key events and the text they type, through the PC keyboard map that
// the web page shares (host/keys/pc_keyboard_map.h). SDL's scancodes are the keys' USB numbers.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/keys/pc_keyboard_map.h"
#include "pc/virtual/machine_types.h"

class WindowKeyboard {
 public:
  using Action = PcKeyboardMap::Action;

  // F12 alone saves the picture (saved_pictures.h): the window's own key, which never reaches the
  // program; with Shift, Ctrl or Alt it is the PC's.
  static bool SavesPicture(const SDL_Keysym& key) {
    return key.scancode == SDL_SCANCODE_F12 && !(key.mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT));
  }

  Action KeyDown(const SDL_Keysym& key, uint64_t nowUs, std::vector<KeyStroke>& out) {
    return map_.KeyDown(HostKeyOf(key), nowUs, out);
  }
  void KeyUp(const SDL_Keysym& key, uint64_t nowUs, std::vector<KeyStroke>& out) { map_.KeyUp(HostKeyOf(key), nowUs, out); }
  void Text(const char* utf8, uint64_t nowUs, std::vector<KeyStroke>& out) { map_.Text(utf8, nowUs, out); }
  void Settle(uint64_t nowUs, std::vector<KeyStroke>& out) { map_.Settle(nowUs, out); }
  void Repeat(uint64_t nowUs, std::vector<KeyStroke>& out) { map_.Repeat(nowUs, out); }
  void Release() { map_.Release(); }
  bool Waiting() const { return map_.Waiting(); }

 private:
  static HostKey HostKeyOf(const SDL_Keysym& key);
  PcKeyboardMap map_;
};
