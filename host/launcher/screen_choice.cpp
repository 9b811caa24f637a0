#include "host/launcher/screen_choice.h"

bool TriesWindow(Screen screen, const char* x11Display, const char* waylandDisplay) {
  if (screen != Screen::Chosen) return screen == Screen::Window;
  auto named = [](const char* value) { return value && *value; };
  return named(x11Display) || named(waylandDisplay);
}
