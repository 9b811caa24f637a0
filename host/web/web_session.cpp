// The advertisement in a web page: the live run on the virtual PC, driven by page/quorvale.js. The
// page calls web_run once to start and again each time it winds a suspended wait back; keys come in
// through web_key_event at any moment; after the program has left, web_after_run gives its status
// and web_show_last_page_at keeps the last page's cursor blinking as the card would.
#include <memory>

#include "app/advertisement.h"
#include "host/common/run_setup.h"
#include "host/live/live_host.h"
#include "host/web/program_exit_web.h"
#include "host/web/web_front_end.h"
#include "host/web/web_imports.h"
#include "host/web/web_pacer.h"
#include "pc/virtual/virtual_pc.h"

#define QUORVALE_PAGE_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

// The speaker's changes go to the page's audio with their virtual times.
class PageSound : public SpeakerSink {
 public:
  void Feed(const std::vector<SpeakerChange>& changes, uint64_t nowNs) override {
    for (const SpeakerChange& change : changes) {
      PageSpeakerChange(double(change.atNs) / 1e6, double(TimerInputHz) / double(change.divisor), change.audible);
      audible_ = change.audible;
    }
    if (audible_) PageSpeakerHeld(double(nowNs) / 1e6);
  }

 private:
  bool audible_ = false;
};

struct Session {
  explicit Session(const RunSetup& setup) : machine(PowerOn(setup, RunHistory::NotKept)) {}
  std::unique_ptr<VirtualPc> machine;
  WebFrontEnd frontEnd;
  PageSound sound;
  WebPacer pacer;
  LiveHost host{frontEnd, sound, pacer};
};

Session* session = nullptr;
char textBuffer[64];                  // the page writes a key event's text here, in UTF-8
alignas(8) char unwindBuffer[65536];  // the program's suspended stack, while it waits

}  // namespace

QUORVALE_PAGE_EXPORT(web_text_buffer) char* WebTextBuffer() { return textBuffer; }
QUORVALE_PAGE_EXPORT(web_unwind_buffer) char* WebUnwindBuffer() { return unwindBuffer; }
QUORVALE_PAGE_EXPORT(web_unwind_buffer_size) int WebUnwindBufferSize() { return int(sizeof unwindBuffer); }

// adapter: 0 VGA, 1 EGA, 2 CGA, 3 MDA; the time of day at power-on in hundredths of a second.
QUORVALE_PAGE_EXPORT(web_power_on) void WebPowerOn(int adapter, uint32_t startCentiseconds) {
  RunSetup setup;
  const Adapter adapters[] = {Adapter::Vga, Adapter::Ega, Adapter::Cga, Adapter::Mda};
  setup.adapter = adapters[adapter >= 0 && adapter < 4 ? adapter : 0];
  setup.startCentiseconds = startCentiseconds % 8640000;
  delete session;  // a play before this one, in the same instance of the module
  session = new Session(setup);
}

// A key at a virtual time, as the capture tool's key scripts press them (for the page's tests).
QUORVALE_PAGE_EXPORT(web_schedule_key) void WebScheduleKey(double atMs, int biosCode, int ctrlBreak) {
  session->machine->ScheduleKey(uint64_t(atMs * 1000), KeyStroke{uint16_t(biosCode), ctrlBreak != 0});
}

// Starts the run, and winds a suspended wait back.
QUORVALE_PAGE_EXPORT(web_run) void WebRun() { session->machine->Run(ProgramEntry, &session->host, &session->pacer); }

// kind: 0 down, 1 up, 2 the page lost the keyboard. modifiers: 1 Shift, 2 Ctrl, 4 Alt, 8 the right
// Alt alone, 16 Num Lock. The text a key down types is in the text buffer. Returns 1 for the page's
// own keys (full screen), which the PC never sees.
QUORVALE_PAGE_EXPORT(web_key_event) int WebKeyEvent(int kind, int usage, int layoutKey, int modifiers) {
  PageKeyEvent event;
  event.kind = kind == 0 ? PageKeyEvent::Kind::Down : kind == 1 ? PageKeyEvent::Kind::Up : PageKeyEvent::Kind::Blur;
  event.key.usage = usage;
  event.key.layoutKey = char32_t(layoutKey);
  event.key.shift = modifiers & 1;
  event.key.control = modifiers & 2;
  event.key.alt = modifiers & 4;
  event.key.rightAltOnly = modifiers & 8;
  event.key.numLock = modifiers & 16;
  if (event.kind == PageKeyEvent::Kind::Down && PcKeyboardMap::TogglesFullScreen(event.key)) return 1;
  textBuffer[sizeof textBuffer - 1] = 0;
  if (event.kind == PageKeyEvent::Kind::Down) event.text = textBuffer;
  session->frontEnd.Queue(event);
  return 0;
}

QUORVALE_PAGE_EXPORT(web_virtual_ms) double WebVirtualMs() { return double(session->machine->NowNs()) / 1e6; }
QUORVALE_PAGE_EXPORT(web_shown_ms) double WebShownMs() { return double(session->frontEnd.ShownAtNs()) / 1e6; }
QUORVALE_PAGE_EXPORT(web_keep_pressed_keys) void WebKeepPressedKeys() { session->frontEnd.KeepPressedKeys(); }
QUORVALE_PAGE_EXPORT(web_pressed_count) int WebPressedCount() { return int(session->frontEnd.Pressed().size()); }
QUORVALE_PAGE_EXPORT(web_pressed_at_ms) double WebPressedAtMs(int i) { return double(session->frontEnd.Pressed()[size_t(i)].atUs) / 1e3; }
QUORVALE_PAGE_EXPORT(web_pressed_code) int WebPressedCode(int i) {
  const KeyStroke& key = session->frontEnd.Pressed()[size_t(i)].key;
  return key.ctrlBreak ? -1 : key.biosCode;
}

// After the program left: its exit status (256: the machine was stopped), the last page shown.
QUORVALE_PAGE_EXPORT(web_after_run) int WebAfterRun() {
  RunResult result = HowTheProgramLeft();
  session->frontEnd.ShowLastPage(session->machine->Display(), session->machine->NowNs());
  return result.ended ? result.exitCode : 256;
}

// The last page at a moment of the page's clock, milliseconds after the program left.
QUORVALE_PAGE_EXPORT(web_show_last_page_at) void WebShowLastPageAt(double afterMs) {
  uint64_t atNs = session->machine->NowNs() + uint64_t(afterMs > 0 ? afterMs * 1e6 : 0);
  session->frontEnd.ShowFrame(session->machine->DisplayAt(atNs), atNs);
}
