// The window's connection to its display server, in a file of its own: SDL_syswm.h brings the X11
// headers, whose macros (None, Status, Bool...) would clash with the names of other files.
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdlib>

#include "host/window/picture_window.h"

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
using XErrorHandlerFunction = int (*)(Display*, XErrorEvent*);
XErrorHandlerFunction earlierXErrorHandler = nullptr;

// A function of the X library, which SDL's X11 driver loads anyway (it stays); null without it.
void* XFunction(const char* name) {
  static void* x11 = dlopen("libX11.so.6", RTLD_NOW);
  return x11 ? dlsym(x11, name) : nullptr;
}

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

bool PictureWindow::EventsQueued() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  using EventsQueuedFunction = int (*)(Display*, int);
  static auto eventsQueued = reinterpret_cast<EventsQueuedFunction>(XFunction("XEventsQueued"));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // QueuedAlready: the queue as it stands, without a read of the connection or a flush.
  if (eventsQueued && sdl_.getWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11)
    return eventsQueued(info.info.x11.display, QueuedAlready) > 0;
#endif
  sdl_.pumpEvents();
  return sdl_.hasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void PictureWindow::PassOverGoneWindowErrors() {
#if defined(SDL_VIDEO_DRIVER_X11)
  // Before SDL's video starts: SDL keeps the handler it finds and puts it back when its video
  // quits, and closes its second connection (the one its wake-ups go on) only after that. An error
  // for the closed window that arrives then must meet this handler, not the X library's own.
  if (earlierXErrorHandler || !std::getenv("DISPLAY")) return;
  using SetHandler = XErrorHandlerFunction (*)(XErrorHandlerFunction);
  auto setErrorHandler = reinterpret_cast<SetHandler>(XFunction("XSetErrorHandler"));
  if (setErrorHandler) earlierXErrorHandler = setErrorHandler(PassOverGoneWindows);
#endif
}

bool PictureWindow::ServerSize(int& width, int& height) const {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sdl_.getWindowWMInfo(window_, &info)) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
  using GetAttributes = Status (*)(Display*, Window, XWindowAttributes*);
  static auto getAttributes = reinterpret_cast<GetAttributes>(XFunction("XGetWindowAttributes"));
  XWindowAttributes attributes;
  if (info.subsystem == SDL_SYSWM_X11 && getAttributes &&
      getAttributes(info.info.x11.display, info.info.x11.window, &attributes)) {
    width = attributes.width;
    height = attributes.height;
    return true;
  }
#endif
  return false;
}
