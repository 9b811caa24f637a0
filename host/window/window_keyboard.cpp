#include "host/window/window_keyboard.h"

// AltGr (SDL's MODE) types characters; it is no Alt.
HostKey WindowKeyboard::HostKeyOf(const SDL_Keysym& key) {
  HostKey host;
  host.usage = int(key.scancode);
  host.layoutKey = key.sym > 0 && key.sym < 0x110000 && !(key.sym & SDLK_SCANCODE_MASK) ? char32_t(key.sym) : 0;
  bool altGr = key.mod & KMOD_MODE;
  host.shift = (key.mod & KMOD_SHIFT) != 0;
  host.control = (key.mod & KMOD_CTRL) != 0;
  host.alt = (key.mod & KMOD_ALT) != 0 && !altGr;
  host.rightAltOnly = (key.mod & KMOD_RALT) && !(key.mod & KMOD_LALT);
  host.numLock = (key.mod & KMOD_NUM) != 0;
  return host;
}
