// The web page as a front end of the live run: the browser's key events, queued by the page as they
// come, go through the PC keyboard map at the next refresh; frames go to the canvas, and the words of
// each new phase of the screen to the canvas's text alternative.
#pragma once

#include <string>
#include <vector>

#include "host/keys/pc_keyboard_map.h"
#include "host/live/live_run.h"
#include "host/web/screen_description.h"
#include "host/web/web_picture.h"

// A browser key event as the page passes it on.
struct PageKeyEvent {
  enum class Kind { Down, Up, Blur } kind = Kind::Down;
  HostKey key;
  std::string text;  // what a key down types (the event's key when it is one character)
};

// What the test build of the page watches (web_test_hooks.cpp): the keys the PC got, to replay them
// on the capture tool, and the virtual moment of each frame. The page's own build links
// web_unwatched.cpp instead, where nobody watches and the calls come to nothing.
void WatchKeysTaken(uint64_t nowUs, const std::vector<KeyStroke>& keys);
void WatchFrameShown(uint64_t nowNs);

class WebFrontEnd : public FrontEnd {
 public:
  WebFrontEnd();
  void Queue(const PageKeyEvent& event) { events_.push_back(event); }

  void TakeInput(uint64_t nowUs, FrontEndInput& input) override;
  void ShowFrame(const DisplayState& display, uint64_t nowNs) override;
  void ShowLastPage(const DisplayState& display, uint64_t nowNs) override { ShowFrame(display, nowNs); }
  // The page's waits end on its key events by themselves; a held key repeats on time.
  bool WaitsOnTime() const override { return keyboard_.Waiting(); }

 private:
  std::vector<PageKeyEvent> events_;
  PcKeyboardMap keyboard_;
  WebPicture picture_;
  ScreenDescription description_;
};
