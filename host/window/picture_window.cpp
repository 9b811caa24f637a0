#include "host/window/picture_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/files/output_file.h"
#include "host/files/quiet_standard_error.h"
#include "host/pictures/png_writer.h"
#include "host/text/message_text.h"
#include "host/window/window_start_watch.h"

namespace {

const double FreeRoom = 0.9;        // of the desktop, for the first size
const int SmallestSide = 64;        // a window the person shrank further shows nothing useful

// A 32-bit surface with 8 bits for each of red, green and blue: the scaler writes it directly.
bool ThirtyTwoBits(const SDL_PixelFormat& format) {
  return format.BytesPerPixel == 4 && format.Rmask >> format.Rshift == 0xFF && format.Gmask >> format.Gshift == 0xFF &&
         format.Bmask >> format.Bshift == 0xFF;
}

bool ShowsAnything(const std::string& driver) { return driver != "offscreen" && driver != "dummy"; }

}  // namespace

WindowSize FirstWindowSize(int pictureWidth, int pictureHeight, int roomWidth, int roomHeight) {
  int fitWidth = int(roomWidth * FreeRoom), fitHeight = int(roomHeight * FreeRoom);
  WindowSize best{0, 0};
  for (int k = 1; k <= 8; ++k) {
    for (WindowSize candidate : {WindowSize{k * pictureWidth, (k * pictureWidth * 3 + 2) / 4},
                                 WindowSize{(k * pictureHeight * 4 + 1) / 3, k * pictureHeight}}) {
      if (candidate.width <= fitWidth && candidate.height <= fitHeight &&
          int64_t(candidate.width) * candidate.height > int64_t(best.width) * best.height)
        best = candidate;
    }
  }
  if (best.width > 0) return best;
  PictureArea area = FitFourByThree(std::max(fitWidth, SmallestSide), std::max(fitHeight, SmallestSide));
  return {area.width, area.height};
}

std::string NamedDisplays() {
  std::string named;
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    if (!named.empty()) named += ' ';
    named.append(variable).append("=").append(QuotedForMessage(value));
  }
  return named;
}

std::unique_ptr<PictureWindow> PictureWindow::Open(Adapter adapter, std::string& error) {
  const SdlLibrary* sdl = LoadSdl(error);
  if (!sdl) return nullptr;
  WindowStartWatch watch(StartLimitMs);
  sdl->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");       // signals end the run as they always do
  sdl->setHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // the window's own surface, no 3D library behind it
  sdl->setHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");   // the advertisement waits for a key for as long as it takes
  PassOverGoneWindowErrors();
  int started;
  watch.Step("connecting to the display");
  {
    QuietStandardError quiet;  // SDL's error says it in one line; the libraries' own go nowhere
    started = sdl->initSubSystem(SDL_INIT_VIDEO);
  }
  if (started != 0) {
    error = sdl->getError();
    sdl->quitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // Where no display answers, SDL falls back on drivers that show nothing to anyone.
  const char* driver = sdl->getCurrentVideoDriver();
  if (!driver || !ShowsAnything(driver)) {
    error = std::string("SDL reached no display (it fell back on its '") + (driver ? driver : "") + "' driver)";
    sdl->quitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  DisplayGeometry geometry = GeometryOf(adapter);
  SDL_Rect room{0, 0, 1024, 768};
  watch.Step("asking the display for its size");
  sdl->getDisplayUsableBounds(0, &room);
  WindowSize size = FirstWindowSize(geometry.PictureWidth(), geometry.scanLines, room.w, room.h);
  watch.Step("waiting for the display to show the new window");
  SDL_Window* window = sdl->createWindow("quorvale", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                         size.height, SDL_WINDOW_RESIZABLE);
  if (!window) {
    error = sdl->getError();
    sdl->quitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  std::unique_ptr<PictureWindow> picture(new PictureWindow(*sdl, window));
  watch.Step("setting up the window");
  sdl->setWindowMinimumSize(window, SmallestSide, SmallestSide);
  if (!picture->TakeSurface()) {
    error = picture->surfaceError_;
    return nullptr;
  }
  watch.Step("drawing the window's first picture");
  picture->DrawWhole();  // black until the first picture
  watch.Step("starting the keyboard's text input");
  sdl->startTextInput();
  return picture;
}

PictureWindow::~PictureWindow() {
  sdl_.destroyWindow(window_);
  sdl_.quitSubSystem(SDL_INIT_VIDEO);  // the video only: the sound, if it is still going, stays
}

bool PictureWindow::TakeSurface() {
  surface_ = sdl_.getWindowSurface(window_);
  if (!surface_) {
    surfaceError_ = sdl_.getError();
    return false;
  }
  if (!ThirtyTwoBits(*surface_->format)) {
    surface_ = nullptr;
    surfaceError_ = "the display's pixels are not 32 bits deep";
    return false;
  }
  layout_ = PixelLayout{surface_->format->Rshift, surface_->format->Gshift, surface_->format->Bshift};
  shownSize_ = ShownSize();
  area_ = FitFourByThree(shownSize_.width, shownSize_.height);
  scaler_ = SharpScaler(raster_.width, raster_.height, area_.width, area_.height);
  return true;
}

bool PictureWindow::Show(const DisplayState& display) {
  PictureChange change = tracker_.Update(display);
  if (!change.Any()) return false;
  if (change.whole) {
    raster_ = DrawDisplay(display);
    if (raster_.width != scaler_.SourceWidth() || raster_.height != scaler_.SourceHeight())
      scaler_ = SharpScaler(raster_.width, raster_.height, area_.width, area_.height);
    DrawWhole();
    return true;
  }
  RedrawRows(display, change.firstRow, change.lastRow, raster_);
  DrawPart(change.firstRow * display.glyphHeight, std::min((change.lastRow + 1) * display.glyphHeight, raster_.height),
           change.firstColumn * display.cellWidth, (change.lastColumn + 1) * display.cellWidth);
  return true;
}

void PictureWindow::DrawWhole() {
  if (!surface_) return;
  uint8_t* pixels = static_cast<uint8_t*>(surface_->pixels);
  for (int y = 0; y < surface_->h; ++y) std::memset(pixels + size_t(y) * surface_->pitch, 0, size_t(surface_->w) * 4);
  if (!raster_.indices.empty())
    scaler_.Scale(raster_, 0, area_.height,
                  reinterpret_cast<uint32_t*>(pixels + size_t(area_.y) * surface_->pitch) + area_.x,
                  size_t(surface_->pitch) / 4, layout_);
  sdl_.updateWindowSurface(window_);
}

void PictureWindow::DrawPart(int firstLine, int endLine, int firstDot, int endDot) {
  if (!surface_ || raster_.indices.empty()) return;
  SharpScaler::Reach rows = scaler_.RowsReached(firstLine, endLine);
  SharpScaler::Reach columns = scaler_.ColumnsReached(firstDot, endDot);
  if (rows.end <= rows.first || columns.end <= columns.first) return;
  uint8_t* pixels = static_cast<uint8_t*>(surface_->pixels);
  scaler_.Scale(raster_, rows, columns,
                reinterpret_cast<uint32_t*>(pixels + size_t(area_.y + rows.first) * surface_->pitch) + area_.x,
                size_t(surface_->pitch) / 4, layout_);
  SDL_Rect part{area_.x + columns.first, area_.y + rows.first, columns.end - columns.first, rows.end - rows.first};
  sdl_.updateWindowSurfaceRects(window_, &part, 1);
}

void PictureWindow::Resized() {
  if (TakeSurface()) DrawWhole();
}

// A window that grew to a size SDL counted on already (full screen) is told by its exposure alone.
void PictureWindow::Exposed() {
  if (!surface_) return;
  WindowSize shown = ShownSize();
  if (shown.width != shownSize_.width || shown.height != shownSize_.height) Resized();
  else sdl_.updateWindowSurface(window_);
}

// SDL takes the window's size to be the one it asked for, and makes the surface that size, also
// where nothing grants it (full screen with no window manager): the picture goes in the part of the
// surface that the window really has.
WindowSize PictureWindow::ShownSize() const {
  WindowSize shown{surface_->w, surface_->h};
  WindowSize server;
  if (ServerSize(server.width, server.height))
    shown = {std::min(shown.width, server.width), std::min(shown.height, server.height)};
  return shown;
}

void PictureWindow::ToggleFullScreen() {
  bool full = sdl_.getWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
  sdl_.setWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool PictureWindow::SavePicture(const std::string& path, std::string& error) const {
  if (raster_.indices.empty()) {
    error = "there is no picture yet";
    return false;
  }
  OutputFile out;
  if (!out.Begin(path, error)) return false;
  WritePng(out, raster_);
  return out.Commit(error);
}

void PictureWindow::SetTitle(const char* title) { sdl_.setWindowTitle(window_, title); }
