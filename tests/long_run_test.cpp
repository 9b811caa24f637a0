// A machine left on for a week, as a board's screen shows the advertisement all day: in fast-forward,
// the clock keeps counting the whole way (the BIOS tick and DOS's time of day, across every
// midnight), the status row still changes on the seventh day, and `i` and `x` still do what they do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/advertisement.h"
#include "pc/virtual/dos_clock.h"
#include "tests/support/machine_run.h"

namespace {

const uint64_t SecondUs = 1000000;
const uint64_t DayUs = 86400 * SecondUs;
const uint64_t WeekUs = 7 * DayUs;
const uint32_t StartTime = 12 * 360000;  // noon

// The BIOS tick count a PC powered on at StartTime shows at a virtual time: its count at power-on
// plus the ticks since, wrapped at each midnight.
uint32_t ExpectedTicks(uint64_t atUs) {
  unsigned __int128 ticks = (unsigned __int128)atUs * 1000 * TimerInputHz / (65536ull * 1000000000ull);
  return uint32_t((FirstTickAtCentiseconds(StartTime) + ticks) % BiosTicksPerDay);
}

struct Sight {
  uint64_t atUs;
  uint32_t ticks;
  uint8_t midnightFlag;
  int rows;
  std::string statusRow;
};

// Looks at the machine at the moments asked for.
class Watcher : public MachineHost {
 public:
  explicit Watcher(std::vector<uint64_t> momentsUs) : moments_(std::move(momentsUs)) {}
  void OnSync(VirtualPc& machine) override {
    while (next_ < moments_.size() && moments_[next_] <= machine.NowUs()) {
      DisplayState display = machine.Display();
      sights.push_back({machine.NowUs(), uint32_t(machine.MemoryWord(0x40, 0x6C) | machine.MemoryWord(0x40, 0x6E) << 16),
                        machine.MemoryByte(0x40, 0x70), display.rows, PageRow(machine, 25)});
      ++next_;
    }
  }
  std::vector<Sight> sights;

 private:
  std::vector<uint64_t> moments_;
  size_t next_ = 0;
};

TEST(LongRun, AWeekLaterTheClockCountsTheStatusRowChangesAndKeysWork) {
  // Every day at 11 pm and 1 am (either side of midnight); on the seventh day, two looks at the
  // status row a second apart, the info screen, and the title screen back.
  std::vector<uint64_t> moments;
  for (uint64_t day = 0; day < 7; ++day) {
    moments.push_back(day * DayUs + 11 * 3600 * SecondUs);
    moments.push_back(day * DayUs + 13 * 3600 * SecondUs);
  }
  const uint64_t infoAtUs = WeekUs, backAtUs = WeekUs + 3 * SecondUs, exitAtUs = WeekUs + 12 * SecondUs;
  moments.push_back(WeekUs - 2 * SecondUs);
  moments.push_back(WeekUs - SecondUs);
  moments.push_back(infoAtUs + SecondUs);
  moments.push_back(backAtUs + 6 * SecondUs);

  MachineOptions options = OptionsFor(Adapter::Vga, StartTime);
  options.recordTimeline = false;
  options.recordSpeaker = false;
  VirtualPc machine(options);
  for (uint64_t atUs : moments) machine.RequestSync(atUs);
  machine.ScheduleKey(infoAtUs, KeyStroke{0x1769, false});  // i
  machine.ScheduleKey(backAtUs, KeyStroke{0x3920, false});  // space: back to the title screen
  machine.ScheduleKey(exitAtUs, KeyStroke{0x2D78, false});  // x
  Watcher watcher(moments);
  RunResult result = machine.Run(ProgramEntry, &watcher);

  ASSERT_TRUE(result.ended) << "stopped at " << machine.NowUs() << " us";
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_GE(machine.NowUs(), exitAtUs);
  EXPECT_LT(machine.NowUs(), exitAtUs + 5 * SecondUs) << "the exit took far longer than its wipe";
  ASSERT_EQ(watcher.sights.size(), moments.size());
  for (size_t i = 0; i < 14; ++i) {
    const Sight& sight = watcher.sights[i];
    SCOPED_TRACE("day " + std::to_string(i / 2) + (i % 2 ? ", 1 am" : ", 11 pm"));
    // Syncs fall on display refreshes: the sight is at most a frame after its moment.
    EXPECT_LT(sight.atUs - moments[i], 20000u);
    EXPECT_EQ(sight.ticks, ExpectedTicks(sight.atUs));
    uint32_t hour = DosCentisecondsAtTick(sight.ticks) / 360000;
    EXPECT_EQ(hour, i % 2 ? 1u : 23u);
    EXPECT_EQ(sight.midnightFlag, i % 2 ? 1 : (i == 0 ? 0 : 1));
  }
  const Sight& before = watcher.sights[14];
  const Sight& after = watcher.sights[15];
  EXPECT_EQ(before.rows, 25);
  EXPECT_NE(before.statusRow, after.statusRow) << "the status row stood still on the seventh day";
  EXPECT_EQ(watcher.sights[16].rows, 50) << "i showed no info screen";
  EXPECT_EQ(watcher.sights[17].rows, 25) << "the key did not bring the title screen back";
}

}  // namespace
