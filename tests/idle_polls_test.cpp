// A program that polls the keyboard while nothing changes lets the machine move its clock on: whole
// runs with that on and off must show the same pages, end the same way, and keep every event within
// one pass of the program's loop of where it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/advertisement.h"
#include "console/console.h"
#include "host/pictures/page_text.h"
#include "tests/support/machine_run.h"
#include "tests/support/machine_trace.h"

namespace {

const uint64_t TickNs = 54925439;  // 65536 counts of the timer's clock

// The page as it shows: where a hidden cursor stands is left out, since every pass of the status
// cycle moves it to its slot and on to the end of the slot's text.
std::string ShownPage(const DisplayState& display) {
  std::string page = FormatPageText(display);
  if (!display.cursorShown) {
    size_t from = page.find(" cursor="), to = page.find(" hidden");
    page.replace(from, to - from, " cursor=-");
  }
  return page;
}

// Takes the page at the middle of every third tick.
class MidTickPages : public MachineHost {
 public:
  void OnSync(VirtualPc& machine) override {
    if (machine.NowNs() < nextNs_) return;
    pages.push_back(ShownPage(machine.Display()));
    while (nextNs_ <= machine.NowNs()) nextNs_ += 3 * TickNs;
    machine.RequestSync((nextNs_ + 999) / 1000);
  }
  std::vector<std::string> pages;

 private:
  uint64_t nextNs_ = TickNs / 2;
};

struct WholeRun {
  RunResult result;
  std::vector<TimelineEvent> events;
  std::vector<std::string> pages;
  std::string lastPage;
  uint64_t skipped = 0;
  uint64_t longestPassNs = 0;  // between two polls of the status cycle
};

WholeRun RunWhole(Adapter adapter, const std::vector<std::pair<uint64_t, KeyStroke>>& keys, bool skip) {
  MachineOptions options = OptionsFor(adapter, 21 * 360000);
  options.skipIdlePolls = skip;
  VirtualPc machine(options);
  for (const auto& [atUs, key] : keys) machine.ScheduleKey(atUs, key);
  MachineTrace trace;
  machine.Observe(&trace);
  MidTickPages host;
  machine.RequestSync((TickNs / 2 + 999) / 1000);
  WholeRun run;
  run.result = machine.Run(ProgramEntry, &host);
  run.events = machine.Events();
  run.pages = host.pages;
  run.lastPage = ShownPage(machine.Display());
  run.skipped = trace.idlePollsSkipped;
  uint64_t lastPollNs = 0;
  for (const InterruptCall& call : trace.interruptCalls) {
    if (call.number != 0x16 || HighByte(call.registers.ax) != 0x01) continue;
    uint64_t gap = call.atNs - lastPollNs;
    if (lastPollNs != 0 && gap < 10000000) run.longestPassNs = std::max(run.longestPassNs, gap);
    lastPollNs = call.atNs;
  }
  return run;
}

TEST(IdlePolls, WholeRunsShowTheSamePagesAndEventsWithinOnePass) {
  const KeyStroke x{0x2D78, false}, i{0x1769, false}, f1{0x3B00, false}, breakKey{0, true};
  struct RunCase {
    const char* name;
    Adapter adapter;
    std::vector<std::pair<uint64_t, KeyStroke>> keys;
  };
  const RunCase cases[] = {
      {"x after the title", Adapter::Vga, {{9000000, x}}},
      {"info and back", Adapter::Vga, {{5000000, i}, {9000000, x}, {14000000, x}}},
      {"info on EGA", Adapter::Ega, {{5000000, i}, {9000000, x}, {14000000, x}}},
      {"CGA, which waits for the retrace", Adapter::Cga, {{8000000, x}}},
      {"MDA", Adapter::Mda, {{8000000, f1}}},
      {"Ctrl-Break", Adapter::Vga, {{7000000, breakKey}}},
  };
  for (const RunCase& c : cases) {
    WholeRun every = RunWhole(c.adapter, c.keys, false);
    WholeRun skipping = RunWhole(c.adapter, c.keys, true);
    EXPECT_EQ(every.skipped, 0u) << c.name;
    EXPECT_GT(skipping.skipped, 20u) << c.name << ": the status cycle's polls were skipped";
    EXPECT_EQ(skipping.result.ended, every.result.ended) << c.name;
    EXPECT_EQ(skipping.result.exitCode, every.result.exitCode) << c.name;
    EXPECT_EQ(skipping.lastPage, every.lastPage) << c.name;
    ASSERT_EQ(skipping.pages.size(), every.pages.size()) << c.name;
    for (size_t k = 0; k < every.pages.size(); ++k)
      ASSERT_EQ(skipping.pages[k], every.pages[k]) << c.name << ", page in the middle of tick " << 3 * k;
    ASSERT_GT(every.longestPassNs, 0u) << c.name;
    ASSERT_EQ(skipping.events.size(), every.events.size()) << c.name;
    for (size_t k = 0; k < every.events.size(); ++k) {
      const TimelineEvent &want = every.events[k], &got = skipping.events[k];
      EXPECT_EQ(FormatEvent(TimelineEvent{0, got.kind, got.value}), FormatEvent(TimelineEvent{0, want.kind, want.value}))
          << c.name << ", event " << k;
      uint64_t apartUs = got.atUs > want.atUs ? got.atUs - want.atUs : want.atUs - got.atUs;
      EXPECT_LE(apartUs * 1000, every.longestPassNs) << c.name << ", event " << k << ": " << FormatEvent(want);
    }
  }
}

// A pass that changes the program's own values is never skipped: every pass of this loop counts.
PROGRAM_STATE uint32_t PassesCounted = 0;

TEST(IdlePolls, PassesThatChangeSomethingAllRun) {
  uint32_t counted[2];
  for (bool skip : {false, true}) {
    MachineOptions options = OptionsFor(Adapter::Vga);
    options.skipIdlePolls = skip;
    VirtualPc machine(options);
    machine.ScheduleKey(2000000, KeyStroke{0x2D78, false});
    RunAsProgram(machine, [] {
      ConsoleStartUp();
      while (!KeyWaiting()) ++PassesCounted;
      Terminate(0);
    });
    counted[skip] = PassesCounted;  // as the run left it
  }
  EXPECT_GT(counted[0], 1000u);
  EXPECT_EQ(counted[1], counted[0]);
}

}  // namespace
