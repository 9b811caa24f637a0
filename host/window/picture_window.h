// The window the display is shown in: the rasteriser's picture scaled sharp to 4:3 and centred,
// drawn straight into the window's own surface, and only where it changed: the cells the picture
// tracker names, the whole picture after a mode change or a new window size.
#pragma once

#include <memory>
#include <string>

#include "host/pictures/page_raster.h"
#include "host/pictures/picture_changes.h"
#include "host/pictures/sharp_scale.h"
#include "host/sdl/sdl_library.h"
#include "pc/virtual/machine_types.h"

struct WindowSize {
  int width, height;
};

// The window's first size for a picture of that size on a desktop with that much room: the
// largest 4:3 size at a whole multiple of the picture's width or height that leaves a tenth of the
// room free, or just 4:3 in that room on a small screen.
WindowSize FirstWindowSize(int pictureWidth, int pictureHeight, int roomWidth, int roomHeight);

// The displays named in the environment, for messages: "DISPLAY=:0 WAYLAND_DISPLAY=wayland-0", or
// empty when none is.
std::string NamedDisplays();

class PictureWindow {
 public:
  // How long the window may take to come up.
  static constexpr int StartLimitMs = 5000;

  // A window for the pictures of that adapter, shown at once; nothing, with error saying why, when
  // no window can open (no display, no SDL2, a display SDL cannot use). A display that has not
  // brought the window up within StartLimitMs ends the process with FailureStatus and one line
  // (window_start_watch.h).
  static std::unique_ptr<PictureWindow> Open(Adapter adapter, std::string& error);
  ~PictureWindow();
  PictureWindow(const PictureWindow&) = delete;
  PictureWindow& operator=(const PictureWindow&) = delete;

  // The display as it stands: what changed since the last call is drawn and shown. Whether anything
  // was.
  bool Show(const DisplayState& display);
  // The window's size changed: everything is drawn anew for it.
  void Resized();
  // The window was uncovered: its contents are shown again.
  void Exposed();
  void ToggleFullScreen();
  // The picture as it stands, the rasteriser's (not the window's scaled one), as a PNG at path, as
  // the capture tool writes one; false, with error, when there is none yet or it cannot be written.
  bool SavePicture(const std::string& path, std::string& error) const;
  void SetTitle(const char* title);
  const SdlLibrary& Sdl() const { return sdl_; }
  // The descriptor of the connection to the X server, readable when an event comes; -1 elsewhere
  // (Wayland and others, where the window's events are looked for at short intervals instead).
  int EventFd() const;
  // Whether events wait in the X library's own queue, read off the connection along with a reply
  // (drawing waits for one): those the connection no longer tells of. Elsewhere, whether SDL has
  // any, after looking for them.
  bool EventsQueued() const;
  // On X11: an error for a window already gone (a request crossing the window's close) is passed
  // over instead of ending the process, as the X library's own handler would.
  static void PassOverGoneWindowErrors();

 private:
  PictureWindow(const SdlLibrary& sdl, SDL_Window* window) : sdl_(sdl), window_(window) {}
  bool TakeSurface();  // the window's surface at its present size, and the scale for it
  WindowSize ShownSize() const;  // of the surface, what the window shows
  // On X11: the window's size as the X server has it; false elsewhere.
  bool ServerSize(int& width, int& height) const;
  void DrawWhole();
  void DrawPart(int firstLine, int endLine, int firstDot, int endDot);  // of the raster

  const SdlLibrary& sdl_;
  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;  // none while the window has no usable surface
  std::string surfaceError_;
  PixelLayout layout_;
  WindowSize shownSize_{0, 0};
  PictureArea area_;
  SharpScaler scaler_;
  PictureTracker tracker_;
  Raster raster_;
};
