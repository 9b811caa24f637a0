#include "title_displays.h"

#include <cstring>

#include "app/advertisement.h"
#include "host/run/run_setup.h"
#include "host/run/time_of_day.h"
#include "pc/virtual/virtual_pc.h"

namespace {

const int StatusRow = 25;

bool StatusRowDiffers(const DisplayState& display, const HeldDisplay& last) {
  size_t at = size_t(StatusRow - 1) * size_t(display.columns) * 2;
  return std::memcmp(display.page + at, last.page.data() + at, size_t(display.columns) * 2) != 0;
}

class TitleHost : public MachineHost {
 public:
  TitleHost(TitleRun& run, int changes) : run_(run), changes_(changes) {}
  void OnSync(VirtualPc& machine) override {
    uint64_t now = machine.NowUs();
    if (now < TitleShownUs) return;
    DisplayState display = machine.Display();
    if (run_.title.page.empty()) {
      run_.title = Hold(display, now);
      return;
    }
    const HeldDisplay& last = run_.statusChanges.empty() ? run_.title : run_.statusChanges.back();
    if (!StatusRowDiffers(display, last)) return;
    run_.statusChanges.push_back(Hold(display, now));
    if (int(run_.statusChanges.size()) == changes_) machine.Stop();
  }

 private:
  TitleRun& run_;
  int changes_;
};

}  // namespace

DisplayState HeldDisplay::Display() const {
  DisplayState display = state_;
  display.page = page.data();
  display.glyphs = glyphs.data();
  return display;
}

HeldDisplay Hold(const DisplayState& display, uint64_t atUs) {
  HeldDisplay held;
  held.atUs = atUs;
  held.state_ = display;
  held.page.assign(display.page, display.page + size_t(display.columns) * display.rows * 2);
  held.glyphs.assign(display.glyphs, display.glyphs + size_t(256) * display.glyphStride);
  return held;
}

TitleRun RunTitle(int statusChanges, Adapter adapter) {
  RunSetup setup;
  setup.adapter = adapter;
  setup.startCentiseconds = ParseTimeOfDay(TitleRunTime);
  setup.untilUs = 60000000;
  std::unique_ptr<VirtualPc> machine = PowerOn(setup, RunHistory::NotKept);
  machine->RequestSync(TitleShownUs);
  TitleRun run;
  TitleHost host(run, statusChanges);
  machine->Run(ProgramEntry, &host);
  return run;
}
