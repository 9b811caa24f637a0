// Virtual seconds per wall second in fast-forward: for a program that busy-waits with WaitMs, and
// for the advertisement's status cycle in its first hour and in an hour a week later (a machine
// left on for days must go as fast on the seventh as on the first).
#include <chrono>
#include <cstdio>

#include "app/advertisement.h"
#include "bench/bench_target.h"
#include "console/console.h"
#include "pc/virtual/virtual_pc.h"

namespace {

using Clock = std::chrono::steady_clock;

const uint16_t WaitSeconds = 60;
void BusyWaitProgram() {
  ConsoleStartUp();
  for (int second = 0; second < WaitSeconds; ++second) WaitMs(1000);
  Terminate(0);
}

const uint64_t HourUs = 3600ull * 1000000;
const uint64_t WeekUs = 7 * 24 * HourUs;

// The wall time at the start and end of the two hours measured.
class HourWatch : public MachineHost {
 public:
  void OnSync(VirtualPc& machine) override {
    uint64_t now = machine.NowUs();
    const uint64_t marks[] = {0, HourUs, WeekUs, WeekUs + HourUs};
    while (next_ < 4 && now >= marks[next_]) wall_[next_++] = Clock::now();
    if (next_ == 4) machine.Stop();
  }
  double FirstHourSeconds() const { return std::chrono::duration<double>(wall_[1] - wall_[0]).count(); }
  double WeekLaterHourSeconds() const { return std::chrono::duration<double>(wall_[3] - wall_[2]).count(); }

 private:
  Clock::time_point wall_[4];
  int next_ = 0;
};

}  // namespace

int main() {
  {
    MachineOptions options;
    options.startCentiseconds = 0;
    VirtualPc machine(options);
    auto start = Clock::now();
    machine.Run(BusyWaitProgram, nullptr);
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    double virtualSeconds = double(machine.NowNs()) / 1e9;
    std::printf("fast-forward busy wait: %.1f virtual s in %.3f wall s = %.0f virtual s per wall s (loops per ms %u)\n",
                virtualSeconds, wall, virtualSeconds / wall, LoopsPerMs);
  }
  {
    MachineOptions options;
    options.startCentiseconds = 12 * 360000;
    options.recordTimeline = false;
    options.recordSpeaker = false;
    VirtualPc machine(options);
    for (uint64_t atUs : {uint64_t(0), HourUs, WeekUs, WeekUs + HourUs}) machine.RequestSync(atUs);
    HourWatch watch;
    machine.Run(ProgramEntry, &watch);
    double first = 3600 / watch.FirstHourSeconds(), weekLater = 3600 / watch.WeekLaterHourSeconds();
    std::printf("fast-forward status cycle: %.0f virtual s per wall s in the first hour, %.0f a week later%s\n",
                first, weekLater, AgainstTarget(weekLater >= 0.9 * first, "a week later as fast: 90% of the first hour or more").c_str());
  }
  return 0;
}
