// The run's own end (--for) as the live host makes it, in fast-forward: from its moment on the
// advertisement leaves as after a key, wherever it stands (the reveal, the status cycle, the info
// screen, whose key only brings the title back), with the wipe, the credits and exit status 0.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/advertisement.h"
#include "host/live/live_host.h"
#include "host/run/run_setup.h"
#include "tests/support/fast_forward_live_parts.h"

namespace {

// Keeps the last page and when it was shown: the program's end.
class LastPageFrontEnd : public FrontEnd {
 public:
  void TakeInput(uint64_t, FrontEndInput&) override {}
  void ShowFrame(const DisplayState&, uint64_t) override {}
  void ShowLastPage(const DisplayState& display, uint64_t nowNs) override {
    atUs = nowNs / 1000;
    for (int row = 0; row < display.rows; ++row)
      page.emplace_back(reinterpret_cast<const char*>(display.page) + row * display.columns * 2, display.columns * 2);
  }
  uint64_t atUs = 0;
  std::vector<std::string> page;
};

struct Ending {
  RunResult run;
  uint64_t exitUs = 0;
  std::vector<std::string> page;  // characters and attributes, a row each
};

Ending RunLeaving(const std::string& keys, std::optional<uint64_t> leaveAtUs) {
  RunSetup setup;
  setup.startCentiseconds = 21 * 360000;
  setup.untilUs = 120000000;
  std::string error;
  auto script = ParseKeyScript(keys, error);
  EXPECT_TRUE(script) << error;
  if (script) setup.keys = *script;
  setup.leaveAtUs = leaveAtUs;
  LastPageFrontEnd frontEnd;
  NoSound sound;
  NoPacer pacer;  // which never waits: fast-forward
  LiveHost live(setup, frontEnd, sound, pacer);
  Ending ending;
  ending.run = live.Run(ProgramEntry);
  live.ShowLastPage();
  ending.exitUs = frontEnd.atUs;
  ending.page = frontEnd.page;
  return ending;
}

const uint64_t Second = 1000000;
const uint64_t RevealUs = 3950000;  // the title's reveal, 79 steps of 50 ms, which reads no key
const uint64_t WipeUs = 1800000;       // 24 steps of 75 ms

TEST(LiveLeaving, TheAdvertisementLeavesAsAfterAKeyWhereverItStands) {
  const Ending byKey = RunLeaving("5s x", std::nullopt);
  ASSERT_TRUE(byKey.run.ended);
  struct Case {
    const char* name;
    const char* keys;
    uint64_t leaveAtUs;
    uint64_t exitFromUs, exitToUs;  // when the program ends
  };
  const Case cases[] = {
      {"at once: after the reveal and the wipe", "", 0, RevealUs + WipeUs, RevealUs + WipeUs + Second},
      {"during the reveal", "", 2 * Second, RevealUs + WipeUs, RevealUs + WipeUs + Second},
      {"in the status cycle", "", 30 * Second, 30 * Second + WipeUs, 30 * Second + WipeUs + Second / 2},
      // i at 5 s opens the info screen; the key at 20 s closes it, the title's reveal runs again,
      // and the key after it ends the cycle.
      {"on the info screen", "5s i", 20 * Second, 20 * Second + RevealUs + WipeUs,
       20 * Second + RevealUs + WipeUs + Second},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ending ending = RunLeaving(c.keys, c.leaveAtUs);
    ASSERT_TRUE(ending.run.ended) << "still running at 120 s";
    EXPECT_EQ(ending.run.exitCode, 0);
    EXPECT_GE(ending.exitUs, c.exitFromUs);
    EXPECT_LE(ending.exitUs, c.exitToUs);
    EXPECT_EQ(ending.page, byKey.page) << "the credits, as after a key";
  }
  // Without a moment of its own, the run goes on until the stop time.
  EXPECT_FALSE(RunLeaving("", std::nullopt).run.ended);
}

}  // namespace
