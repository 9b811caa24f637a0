// A host's keys and the text they type become the keys of a standard PC keyboard as its BIOS stores
// them; the window (SDL's events) and the web page (the browser's) both go through this. Keys that
// are no character (Enter, Esc, Backspace, Tab, the cursor block, F1-F12, the keypad without Num
// Lock) and every key held with Ctrl or Alt go by the key; the characters go by the text the host's
// layout types, so that the user's punctuation and letters (those of code page 437) arrive as typed.
// The right Alt is AltGr on many layouts: held with a key, it is Alt unless the key then types
// something other than its own character. Ctrl-Break is the break, Ctrl-C the key 2E03h, Alt with
// digits on the keypad the character of that number. Held keys repeat as a PC's do. Alt+Enter and
// F11 belong to the host (full screen) and never reach the program.
#pragma once

#include <cstdint>
#include <vector>

#include "host/keys/typematic.h"
#include "pc/virtual/machine_types.h"

// A key as the host reports it going down or up.
struct HostKey {
  int usage = 0;           // where it is (host/keys/keyboard_usage.h)
  char32_t layoutKey = 0;  // what the host's layout names it: its unshifted character, else 0
  bool shift = false, control = false;
  bool alt = false;           // Alt held (AltGr, where the host tells it apart, is none)
  bool rightAltOnly = false;  // ... and it is the right one alone
  bool numLock = false;
};

class PcKeyboardMap {
 public:
  enum class Action { None, ToggleFullScreen };

  // Alt+Enter and F11: the host's own keys.
  static bool TogglesFullScreen(const HostKey& key);

  // A key went down at nowUs (not one of the host's own repeats: those are left out).
  Action KeyDown(const HostKey& key, uint64_t nowUs, std::vector<KeyStroke>& out);
  void KeyUp(const HostKey& key, uint64_t nowUs, std::vector<KeyStroke>& out);
  // Text the last key typed, in UTF-8.
  void Text(const char* utf8, uint64_t nowUs, std::vector<KeyStroke>& out);
  // The host's events so far are all in: a key held with the right Alt that typed nothing of its
  // own is Alt with that key.
  void Settle(uint64_t nowUs, std::vector<KeyStroke>& out);
  // The repeats of the key held, due by nowUs.
  void Repeat(uint64_t nowUs, std::vector<KeyStroke>& out) { typematic_.Due(nowUs, out); }
  // The host lost the keyboard: whatever was held is let go.
  void Release();
  // Something falls due with time alone: a held key's repeats, or text a key down is still to type.
  bool Waiting() const { return typematic_.Held() || textAwaited_ || altNumber_ || rightAltCode_ != 0; }

 private:
  void Send(KeyStroke stroke, int key, uint64_t nowUs, std::vector<KeyStroke>& out);

  Typematic typematic_;
  bool textAwaited_ = false;  // the last key down types text, which comes after it
  int textKey_ = 0;
  bool altNumber_ = false;  // digits typed on the keypad with Alt held
  unsigned altValue_ = 0;
  uint16_t rightAltCode_ = 0;  // the code of a key held with the right Alt, until its text is in
  char32_t rightAltKey_ = 0;
};
