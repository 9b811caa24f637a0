#include "host/window/window_front_end.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "host/text/message_text.h"
#include "host/window/saved_pictures.h"
#include "host/window/window_keyboard.h"

namespace {

const char RunningTitle[] = "quorvale";
const char EndedTitle[] = "quorvale - ended: a key or closing the window ends it";
// With a run's own end (--for), the last page stays this long, so that the run ends by itself too.
const uint64_t OwnEndLastPageNs = 3000000000;

// The machine's clock after it stopped: from where it stood, moved on as the host's own runs.
class ClockAfterStop {
 public:
  explicit ClockAfterStop(uint64_t stoppedAtNs) : stoppedAtNs_(stoppedAtNs) {}
  uint64_t NowNs() const {
    return stoppedAtNs_ + uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       std::chrono::steady_clock::now() - stoppedAt_).count());
  }

 private:
  uint64_t stoppedAtNs_;
  std::chrono::steady_clock::time_point stoppedAt_ = std::chrono::steady_clock::now();
};

// A wait that ends at or just after a moment that far ahead.
int WaitMsFor(uint64_t aheadNs) { return int((aheadNs + 999999) / 1000000); }

bool IsModifier(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) || scancode == SDL_SCANCODE_CAPSLOCK ||
         scancode == SDL_SCANCODE_NUMLOCKCLEAR || scancode == SDL_SCANCODE_MODE;
}

class WindowFrontEnd : public FrontEnd {
 public:
  WindowFrontEnd(PictureWindow& window, uint64_t framePeriodNs, bool endsByItself)
      : window_(window), sdl_(window.Sdl()), framePeriodNs_(framePeriodNs), endsByItself_(endsByItself) {}

  // After a wait on the X server's connection that ended at its deadline with nothing to read, no
  // event can be waiting: none was left queued after the last frame, or the machine would not have
  // waited on the connection. Looking costs the X library a read of it all the same.
  void TakeInput(uint64_t nowUs, FrontEndInput& input) override {
    SDL_Event event;
    while (!input.descriptorQuiet && sdl_.pollEvent(&event)) {
      if (Handle(event, nowUs, input.keys) == Outcome::Closed) {
        input.stop = true;
        return;
      }
    }
    keyboard_.Settle(nowUs, input.keys);
    keyboard_.Repeat(nowUs, input.keys);
  }

  // Drawing may read events off the X server's connection (into the X library's queue); with any
  // waiting there, the connection says nothing more, so they are looked for now. A frame that drew
  // nothing said nothing to the server, and all events were taken just before it.
  void ShowFrame(const DisplayState& display, uint64_t) override {
    bool drew = window_.Show(display);
    if (eventFd_ < 0 || keyboard_.Waiting()) return;
    eventsTaken_ = drew && window_.EventsQueued();
  }

  // The machine's waits end when the X server sends an event; while the keyboard waits on time (a
  // key held, text to come) or events were already taken off the connection, it syncs often.
  int WakeFd() const override { return eventFd_; }
  bool WaitsOnTime() const override { return keyboard_.Waiting() || eventsTaken_; }

  // The last page stays until a key or the window's close (with a run's own end, OwnEndLastPageNs
  // at most), its blinking and cursor going on at the card's rate as on a PC that was left on; the
  // window's own keys still work. The wait ends at each change of a phase, and at the window's events.
  void ShowLastPage(const DisplayState& display, uint64_t nowNs) override {
    ClockAfterStop clock(nowNs);
    window_.Show(display);
    title_ = EndedTitle;
    window_.SetTitle(title_);
    keyboard_.Release();
    std::vector<KeyStroke> ignored;
    for (;;) {
      uint64_t atNs = clock.NowNs();
      if (endsByItself_ && atNs >= nowNs + OwnEndLastPageNs) return;
      uint64_t untilNs = NextBlinkChangeNs(atNs, framePeriodNs_);
      if (endsByItself_) untilNs = std::min(untilNs, nowNs + OwnEndLastPageNs);
      SDL_Event event;
      if (sdl_.waitEventTimeout(&event, WaitMsFor(untilNs - atNs))) {
        Outcome outcome = Handle(event, atNs / 1000, ignored);
        if (outcome == Outcome::Closed || LeavesLastPage(event, outcome)) return;
      }
      window_.Show(DisplayLater(display, clock.NowNs(), framePeriodNs_));
    }
  }

 private:
  enum class Outcome { Nothing, Closed, WindowKey };

  // Any key but a modifier or the window's own.
  static bool LeavesLastPage(const SDL_Event& event, Outcome outcome) {
    return event.type == SDL_KEYDOWN && !event.key.repeat && outcome != Outcome::WindowKey &&
           !IsModifier(event.key.keysym.scancode);
  }

  Outcome Handle(const SDL_Event& event, uint64_t nowUs, std::vector<KeyStroke>& keys) {
    switch (event.type) {
      case SDL_QUIT: return Outcome::Closed;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE: return Outcome::Closed;
          case SDL_WINDOWEVENT_SIZE_CHANGED: window_.Resized(); break;
          case SDL_WINDOWEVENT_EXPOSED: window_.Exposed(); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: keyboard_.Release(); break;
          default: break;
        }
        break;
      case SDL_KEYDOWN:
        if (event.key.repeat) break;  // the keyboard repeats by itself, as a PC's does
        if (WindowKeyboard::SavesPicture(event.key.keysym)) {
          SavePicture();
          return Outcome::WindowKey;
        }
        if (keyboard_.KeyDown(event.key.keysym, nowUs, keys) == WindowKeyboard::Action::ToggleFullScreen) {
          window_.ToggleFullScreen();
          return Outcome::WindowKey;
        }
        break;
      case SDL_KEYUP: keyboard_.KeyUp(event.key.keysym, nowUs, keys); break;
      case SDL_TEXTINPUT: keyboard_.Text(event.text.text, nowUs, keys); break;
      default: break;
    }
    return Outcome::Nothing;
  }

  // The picture as it stands, saved where a user looks for it; the title and a line on standard
  // error say where, or why it could not be.
  void SavePicture() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string path = NewPictureName(PicturesFolder(std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME")), local);
    std::string error, said;
    if (window_.SavePicture(path, error)) {
      said = "the picture is saved in " + QuotedForMessage(path);
    } else {
      said = "the picture could not be saved: " + error;  // which quotes the path itself
    }
    std::fprintf(stderr, "quorvale: %s\n", said.c_str());
    window_.SetTitle((std::string(title_) + " - " + said).c_str());
  }

  PictureWindow& window_;
  const SdlLibrary& sdl_;
  const char* title_ = RunningTitle;
  const uint64_t framePeriodNs_;
  const bool endsByItself_;  // a run's own end: the last page does not stay for good
  WindowKeyboard keyboard_;
  const int eventFd_ = window_.EventFd();
  bool eventsTaken_ = false;  // after the last frame, events were waiting in the X library's queue
};

}  // namespace

int RunInWindow(void (*programEntry)(), const LiveOptions& options, PictureWindow& window) {
  WindowFrontEnd frontEnd(window, FramePeriodNsOf(options.run.adapter), options.run.leaveAtUs.has_value());
  LiveResult result = RunLive(programEntry, options, frontEnd);
  return result.stoppedByFrontEnd ? ClosedStatus : result.ExitStatus();
}
