// The window's connection to its display server, in a file of its own: SDL_syswm.h brings the X11
// headers, whose macros (None, Status, Bool...) would clash with the names of other files.
#include <SDL_syswm.h>

#include "host/window/picture_window.h"

int PictureWindow::EventFd() const {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sdl_.getWindowWMInfo(window_, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
#endif
  return -1;
}
