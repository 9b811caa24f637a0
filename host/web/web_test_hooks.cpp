// The test build of the page only (quorvale_test_module): what its tests ask of the machine. Keys
// scripted at virtual times as the capture tool presses them, the machine's time, and what the
// front end was seen to do: the virtual moment of the picture on the canvas and the keys the PC got.
#include <vector>

#include "host/web/web_front_end.h"
#include "host/web/web_session.h"
#include "pc/virtual/virtual_pc.h"

namespace {

struct PressedKey {
  uint64_t atUs;
  KeyStroke key;
};

// What the front end did in this run.
struct FrontEndRecord {
  std::vector<PressedKey> pressed;
  uint64_t shownAtNs = 0;  // of the last frame
};

FrontEndRecord record;

}  // namespace

void WatchKeysTaken(uint64_t nowUs, const std::vector<KeyStroke>& keys) {
  for (const KeyStroke& key : keys) record.pressed.push_back({nowUs, key});
}
void WatchFrameShown(uint64_t nowNs) { record.shownAtNs = nowNs; }

// After web_power_on, before the run starts: a fresh record.
QUORVALE_PAGE_EXPORT(web_test_watch) void WebTestWatch() { record = FrontEndRecord(); }

QUORVALE_PAGE_EXPORT(web_test_schedule_key) void WebTestScheduleKey(double atMs, int biosCode, int ctrlBreak) {
  PoweredOnMachine().ScheduleKey(uint64_t(atMs * 1000), KeyStroke{uint16_t(biosCode), ctrlBreak != 0});
}

QUORVALE_PAGE_EXPORT(web_test_virtual_ms) double WebTestVirtualMs() { return double(PoweredOnMachine().NowNs()) / 1e6; }
QUORVALE_PAGE_EXPORT(web_test_shown_ms) double WebTestShownMs() { return double(record.shownAtNs) / 1e6; }
QUORVALE_PAGE_EXPORT(web_test_pressed_count) int WebTestPressedCount() { return int(record.pressed.size()); }
QUORVALE_PAGE_EXPORT(web_test_pressed_at_ms) double WebTestPressedAtMs(int i) { return double(record.pressed[size_t(i)].atUs) / 1e3; }
// -1 for the break.
QUORVALE_PAGE_EXPORT(web_test_pressed_code) int WebTestPressedCode(int i) {
  const KeyStroke& key = record.pressed[size_t(i)].key;
  return key.ctrlBreak ? -1 : key.biosCode;
}
