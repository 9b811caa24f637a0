// The live host and the pacer when the person's input ends a wait early, in fast-forward with a
// pacer that says when it was woken: input that is no key (a mouse's motion, a terminal's answer, a
// caller's telnet talk) leaves the clock to the outside one, the wait going on to the same moment; a
// key is seen at once, the outside clock's present taken to be the machine's time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/advertisement.h"
#include "host/live/live_host.h"
#include "host/run/run_setup.h"
#include "tests/support/fast_forward_live_parts.h"

namespace {

const uint64_t Second = 1000000;
const uint64_t StatusCycleUs = 5 * Second;  // the reveal is over by then
const uint64_t WipeUs = 1800000;            // 24 steps of 75 ms

// Ends early the first earlyWakes waits from the status cycle on, and notes every wait and every
// moment taken as the present.
class WokenPacer : public Pacer {
 public:
  void Start(uint64_t) override {}
  bool Pace(uint64_t virtualNs) override {
    bool inCycle = virtualNs >= StatusCycleUs * 1000;
    if (inCycle && quietWaitsFirst > 0) --quietWaitsFirst, inCycle = false;
    bool early = inCycle && earlyWakes > 0;
    if (early) --earlyWakes;
    paces.push_back({virtualNs, early});
    return early;
  }
  void TakeAsNow(uint64_t virtualNs) override { takenAsNow.push_back(virtualNs); }
  bool WakesOnInput() const override { return true; }

  struct Wait {
    uint64_t toNs;
    bool endedEarly;
  };
  int quietWaitsFirst = 0;  // waits of the status cycle that run to their end before the early ones
  int earlyWakes = 0;
  std::vector<Wait> paces;
  std::vector<uint64_t> takenAsNow;
};

// Finds input at every look after an early wake: nothing of a key, or x (the end) the first time.
// Or, with no early wakes, x at the look of the status cycle numbered keyAtLook.
class WokenFrontEnd : public FrontEnd {
 public:
  WokenFrontEnd(const WokenPacer& pacer, bool bringsKey, int keyAtLook = -1)
      : pacer_(pacer), bringsKey_(bringsKey), keyAtLook_(keyAtLook) {}
  void TakeInput(uint64_t nowUs, FrontEndInput& input) override {
    if (keyAtLook_ >= 0) {
      if (nowUs >= StatusCycleUs && looks_++ == keyAtLook_) GiveKey(nowUs, input);
      return;
    }
    bool afterEarlyWake = !pacer_.paces.empty() && pacer_.paces.back().endedEarly;
    if (!afterEarlyWake) return;
    ++inputsAfterEarlyWakes;
    if (bringsKey_ && framesAtKey < 0) GiveKey(nowUs, input);
  }
  void ShowFrame(const DisplayState&, uint64_t) override { ++frames; }
  void ShowLastPage(const DisplayState& display, uint64_t nowNs) override {
    lastPageUs = nowNs / 1000;
    lastPage.assign(reinterpret_cast<const char*>(display.page), size_t(display.rows * display.columns * 2));
    cursorShown = display.cursorShown && display.cursorBlinkOn;
  }

  int inputsAfterEarlyWakes = 0;
  int frames = 0, framesAtKey = -1;
  uint64_t keyAtUs = 0, lastPageUs = 0;
  std::string lastPage;
  bool cursorShown = false;

 private:
  void GiveKey(uint64_t nowUs, FrontEndInput& input) {
    input.keys.push_back(KeyStroke{0x2D78});  // x
    framesAtKey = frames;
    keyAtUs = nowUs;
  }
  const WokenPacer& pacer_;
  bool bringsKey_;
  int keyAtLook_;
  int looks_ = 0;
};

RunSetup StatusCycleSetup(uint64_t untilUs) {
  RunSetup setup;
  setup.startCentiseconds = 21 * 360000;
  setup.untilUs = untilUs;
  return setup;
}

TEST(LivePacing, InputThatIsNoKeyLeavesTheClockAndTheWaitGoesOn) {
  WokenPacer pacer;
  pacer.earlyWakes = 200;
  WokenFrontEnd frontEnd(pacer, false);
  NoSound sound;
  LiveHost live(StatusCycleSetup(9 * Second), frontEnd, sound, pacer);
  RunResult run = live.Run(ProgramEntry);
  EXPECT_FALSE(run.ended) << "stopped at its stop time, still in the status cycle";
  EXPECT_EQ(frontEnd.inputsAfterEarlyWakes, 200) << "each early wake's input taken at once";
  EXPECT_TRUE(pacer.takenAsNow.empty()) << "no wait's input moved the clock";
  int early = 0;
  for (size_t i = 0; i + 1 < pacer.paces.size(); ++i) {
    if (!pacer.paces[i].endedEarly) continue;
    ++early;
    EXPECT_EQ(pacer.paces[i + 1].toNs, pacer.paces[i].toNs) << "the wait after an early wake goes to the same moment (wait " << i << ")";
  }
  EXPECT_EQ(early, 200);
}

// The run with the key at the moment the front end was told, replayed as the capture tool replays a
// script: the same end, to the microsecond, page and cursor.
void ExpectTheScriptsRun(const WokenFrontEnd& live, const RunResult& liveRun) {
  RunSetup setup = StatusCycleSetup(60 * Second);
  setup.keys = {{live.keyAtUs, KeyStroke{0x2D78}, "x"}};
  WokenPacer never;
  WokenFrontEnd replayed(never, false);
  NoSound sound;
  LiveHost replay(setup, replayed, sound, never);
  RunResult run = replay.Run(ProgramEntry);
  replay.ShowLastPage();
  EXPECT_EQ(run.exitCode, liveRun.exitCode);
  EXPECT_EQ(replayed.lastPageUs, live.lastPageUs);
  EXPECT_EQ(replayed.lastPage, live.lastPage);
  EXPECT_EQ(replayed.cursorShown, live.cursorShown);
}

// Whichever wait the key ends (one at a display refresh, one where the program only polls the
// keyboard), it is seen at once and reaches the PC at the next whole microsecond of the wait's
// moment; the run is the script's with the key then.
TEST(LivePacing, AKeyThatEndsAWaitIsSeenAtOnce) {
  NoSound sound;
  for (int quietWaits = 0; quietWaits < 24; ++quietWaits) {
    SCOPED_TRACE("the key in wait " + std::to_string(quietWaits + 1) + " of the status cycle");
    WokenPacer pacer;
    pacer.quietWaitsFirst = quietWaits;
    pacer.earlyWakes = 1;
    WokenFrontEnd frontEnd(pacer, true);
    LiveHost live(StatusCycleSetup(60 * Second), frontEnd, sound, pacer);
    RunResult run = live.Run(ProgramEntry);
    live.ShowLastPage();
    ASSERT_GE(frontEnd.framesAtKey, 0) << "no wait was woken in the status cycle";
    ASSERT_EQ(pacer.takenAsNow.size(), 1u) << "the key's wait took the present as the machine's time";
    uint64_t keyAtUs = pacer.takenAsNow[0] / 1000 + 1;
    EXPECT_EQ(frontEnd.keyAtUs, keyAtUs) << "the key told at the wait's moment: the next whole microsecond";
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_GE(frontEnd.lastPageUs, keyAtUs + WipeUs);
    EXPECT_LE(frontEnd.lastPageUs, keyAtUs + WipeUs + Second / 2) << "the wipe began at the key's moment";
    ExpectTheScriptsRun(frontEnd, run);
  }
}

// A key the front end finds at a sync, with no early wake, likewise replays as the script's.
TEST(LivePacing, AKeyTakenAtASyncIsTheScriptsKeyAtThatMoment) {
  NoSound sound;
  for (int look = 0; look < 24; ++look) {
    SCOPED_TRACE("the key at look " + std::to_string(look + 1) + " of the status cycle");
    WokenPacer pacer;
    WokenFrontEnd frontEnd(pacer, true, look);
    LiveHost live(StatusCycleSetup(60 * Second), frontEnd, sound, pacer);
    RunResult run = live.Run(ProgramEntry);
    live.ShowLastPage();
    ASSERT_GE(frontEnd.framesAtKey, 0);
    ASSERT_TRUE(run.ended);
    ExpectTheScriptsRun(frontEnd, run);
  }
}

}  // namespace
