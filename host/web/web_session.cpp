// The advertisement in a web page: the live run on the virtual PC, driven by the page's script. The
// page calls web_run once to start and again each time it winds a suspended wait back; keys come in
// through web_key_event at any moment; after the program has left, web_after_run gives its status
// and web_show_last_page_at keeps the last page's cursor blinking as the card would.
#include "app/advertisement.h"
#include "host/run/run_setup.h"
#include "host/live/live_host.h"
#include "host/web/page_interface.h"
#include "host/web/page_sound.h"
#include "host/web/page_values.h"
#include "host/web/program_exit_web.h"
#include "host/web/screen_text.h"
#include "host/web/web_front_end.h"
#include "host/web/web_pacer.h"
#include "host/web/web_session.h"
#include "pc/virtual/virtual_pc.h"

namespace {

struct Session {
  explicit Session(const RunSetup& setup) : live(setup, frontEnd, sound, pacer) {}
  WebFrontEnd frontEnd;
  PageSound sound;
  WebPacer pacer;
  LiveHost live;
  std::string screenText;  // the last asked for (web_screen_text)
};

Session* session = nullptr;
char textBuffer[64];                  // the page writes a key event's text here, in UTF-8
alignas(8) char unwindBuffer[65536];  // the program's suspended stack, while it waits

}  // namespace

VirtualPc& PoweredOnMachine() { return session->live.Machine(); }

QUORVALE_PAGE_EXPORT(web_text_buffer) char* WebTextBuffer() { return textBuffer; }
QUORVALE_PAGE_EXPORT(web_unwind_buffer) char* WebUnwindBuffer() { return unwindBuffer; }
QUORVALE_PAGE_EXPORT(web_unwind_buffer_size) int WebUnwindBufferSize() { return int(sizeof unwindBuffer); }

// adapter: a PageAdapter; the time of day at power-on in hundredths of a second.
QUORVALE_PAGE_EXPORT(web_power_on) void WebPowerOn(int adapter, uint32_t startCentiseconds) {
  RunSetup setup;
  setup.adapter = AdapterOfPage(adapter);
  setup.startCentiseconds = startCentiseconds % PageTimeOfDay::UnitsPerDay;
  delete session;  // a play before this one, in the same instance of the module
  session = new Session(setup);
}

// Starts the run, and winds a suspended wait back.
QUORVALE_PAGE_EXPORT(web_run) void WebRun() { session->live.Run(ProgramEntry); }

// kind: a PageKeyKind; modifiers: PageModifier bits. The text a key down types is in the text
// buffer. Returns PageKeyAnswer::PagesOwn for the page's own keys (full screen), which the PC never
// sees.
QUORVALE_PAGE_EXPORT(web_key_event) int WebKeyEvent(int kind, int usage, int layoutKey, int modifiers) {
  textBuffer[sizeof textBuffer - 1] = 0;
  PageKeyEvent event = KeyEventOfPage(kind, usage, layoutKey, modifiers, textBuffer);
  if (event.kind == PageKeyEvent::Kind::Down && PcKeyboardMap::TogglesFullScreen(event.key)) return PageKeyAnswer::PagesOwn;
  session->frontEnd.Queue(event);
  return PageKeyAnswer::ToThePc;
}

// After the program left: its exit status (or PageExit::Stopped), the last page shown.
QUORVALE_PAGE_EXPORT(web_after_run) int WebAfterRun() {
  RunResult result = HowTheProgramLeft();
  session->live.ShowLastPage();
  return PageExitStatus(result);
}

// The screen's characters as they stand, a line of UTF-8 a row, ended by a NUL: the page's view of its
// text.
QUORVALE_PAGE_EXPORT(web_screen_text) const char* WebScreenText() {
  session->screenText = ScreenText(session->live.Machine().Display());
  return session->screenText.c_str();
}

// The last page at a moment of the page's clock, milliseconds after the program left.
QUORVALE_PAGE_EXPORT(web_show_last_page_at) void WebShowLastPageAt(double afterMs) {
  const VirtualPc& machine = session->live.Machine();
  uint64_t atNs = machine.NowNs() + uint64_t(afterMs > 0 ? afterMs * 1e6 : 0);
  session->frontEnd.ShowFrame(machine.DisplayAt(atNs), atNs);
}
