// The window's connection to its display server, in a file of its own: SDL_syswm.h brings the X11
// headers, whose macros (None, Status, Bool...) would clash with the names of other files.
#include <SDL_syswm.h>
#include <dlfcn.h>

#include "host/window/picture_window.h"

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
using XErrorHandlerFunction = int (*)(Display*, XErrorEvent*);
XErrorHandlerFunction earlierXErrorHandler = nullptr;

// A request that names a window the server no longer has (the window closed while a request for it
// was on its way) is no reason to end the run; the X library's own handler would exit with status 1.
int PassOverGoneWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  return earlierXErrorHandler ? earlierXErrorHandler(display, error) : 0;
}
#endif

}  // namespace

int PictureWindow::EventFd() const {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sdl_.getWindowWMInfo(window_, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
#endif
  return -1;
}

void PictureWindow::PassOverGoneWindowErrors() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sdl_.getWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // The X library is in the process already, brought by SDL; it is only looked up, never loaded here.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return;
  using SetHandler = XErrorHandlerFunction (*)(XErrorHandlerFunction);
  auto setErrorHandler = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler"));
  if (setErrorHandler && !earlierXErrorHandler) earlierXErrorHandler = setErrorHandler(PassOverGoneWindows);
  dlclose(x11);
#endif
}
