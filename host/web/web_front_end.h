// The web page as a front end of the live run: the browser's key events, queued by the page as they
// come, go through the PC keyboard map at the next refresh; frames go to the canvas.
#pragma once

#include <string>
#include <vector>

#include "host/common/pc_keyboard_map.h"
#include "host/live/live_run.h"
#include "host/web/web_picture.h"

// A key the PC received, and when: the page's tests replay them on the capture tool.
struct PressedKey {
  uint64_t atUs;
  KeyStroke key;
};

// A browser key event as the page passes it on.
struct PageKeyEvent {
  enum class Kind { Down, Up, Blur } kind = Kind::Down;
  HostKey key;
  std::string text;  // what a key down types (the event's key when it is one character)
};

class WebFrontEnd : public FrontEnd {
 public:
  void Queue(const PageKeyEvent& event) { events_.push_back(event); }

  void TakeInput(uint64_t nowUs, FrontEndInput& input) override;
  void ShowFrame(const DisplayState& display, uint64_t nowNs) override {
    picture_.Show(display);
    shownAtNs_ = nowNs;
  }
  void ShowLastPage(const DisplayState& display, uint64_t nowNs) override { ShowFrame(display, nowNs); }
  // The page's waits end on its key events by themselves; a held key repeats on time.
  bool WaitsOnTime() const override { return keyboard_.Waiting(); }

  // For the page's tests: the virtual time of the picture on the canvas, and the keys the PC got
  // (kept only when asked: a run left for days keeps no history).
  uint64_t ShownAtNs() const { return shownAtNs_; }
  void KeepPressedKeys() { keepPressed_ = true; }
  const std::vector<PressedKey>& Pressed() const { return pressed_; }

 private:
  std::vector<PageKeyEvent> events_;
  PcKeyboardMap keyboard_;
  WebPicture picture_;
  uint64_t shownAtNs_ = 0;
  bool keepPressed_ = false;
  std::vector<PressedKey> pressed_;
};
