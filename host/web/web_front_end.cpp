#include "host/web/web_front_end.h"

#include "app/status_row.h"
#include "host/web/web_imports.h"

WebFrontEnd::WebFrontEnd() : description_(std::string(StatusLineText.characters, StatusLineText.length)) {}

void WebFrontEnd::ShowFrame(const DisplayState& display, uint64_t nowNs) {
  if (picture_.Show(display) && description_.Update(display))
    PageScreenDescribed(description_.Words().data(), int(description_.Words().size()));
  WatchFrameShown(nowNs);
}

void WebFrontEnd::TakeInput(uint64_t nowUs, FrontEndInput& input) {
  for (const PageKeyEvent& event : events_) {
    switch (event.kind) {
      case PageKeyEvent::Kind::Down:
        // The page keeps Alt+Enter and F11 for itself; they never come here.
        if (keyboard_.KeyDown(event.key, nowUs, input.keys) == PcKeyboardMap::Action::None && !event.text.empty())
          keyboard_.Text(event.text.c_str(), nowUs, input.keys);
        break;
      case PageKeyEvent::Kind::Up: keyboard_.KeyUp(event.key, nowUs, input.keys); break;
      case PageKeyEvent::Kind::Blur: keyboard_.Release(); break;
    }
  }
  events_.clear();
  keyboard_.Settle(nowUs, input.keys);
  keyboard_.Repeat(nowUs, input.keys);
  WatchKeysTaken(nowUs, input.keys);
}
