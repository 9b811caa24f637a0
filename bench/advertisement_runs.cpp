// The whole advertisement in fast-forward: one run ended by `x` after the title (target: under
// 100 ms wall in a release build), and many visits to the info screen (wall time, and peak memory,
// which must not grow with the number of visits).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/advertisement.h"
#include "bench/bench_target.h"
#include "pc/virtual/virtual_pc.h"

namespace {

const uint64_t Second = 1000000;

long PeakKilobytes() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double WallSeconds(const std::chrono::steady_clock::time_point& since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// i, then x to close the info screen, as many times as asked; then x to end.
double RunInfoVisits(int visits, uint8_t& exitCode) {
  MachineOptions options;
  options.startCentiseconds = 0;
  options.recordTimeline = false;
  options.recordSpeaker = false;
  VirtualPc machine(options);
  uint64_t at = 6 * Second;
  for (int visit = 0; visit < visits; ++visit) {
    machine.ScheduleKey(at, KeyStroke{0x1769, false});
    machine.ScheduleKey(at + Second, KeyStroke{0x2D78, false});
    at += 6 * Second;
  }
  machine.ScheduleKey(at, KeyStroke{0x2D78, false});
  auto start = std::chrono::steady_clock::now();
  exitCode = machine.Run(ProgramEntry, nullptr).exitCode;
  return WallSeconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  int visits = argc > 1 ? std::atoi(argv[1]) : 1000;

  double best = 1e9, virtualSeconds = 0;
  for (int run = 0; run < 5; ++run) {
    MachineOptions options;
    options.startCentiseconds = 0;
    VirtualPc machine(options);
    machine.ScheduleKey(6 * Second, KeyStroke{0x2D78, false});
    auto start = std::chrono::steady_clock::now();
    machine.Run(ProgramEntry, nullptr);
    double wall = WallSeconds(start);
    if (wall < best) best = wall;
    virtualSeconds = double(machine.NowUs()) / Second;
  }
  std::printf("whole advertisement, x after the title: %.1f ms wall (best of 5; %.2f virtual s)%s\n", best * 1000,
              virtualSeconds, AgainstTarget(best < 0.1, "< 100 ms").c_str());

  uint8_t exitCode = 0;
  double tenWall = RunInfoVisits(10, exitCode);
  long tenPeak = PeakKilobytes();
  double manyWall = RunInfoVisits(visits, exitCode);
  long manyPeak = PeakKilobytes();
  std::printf("10 info-screen visits: %.2f s wall, peak memory %ld KiB\n", tenWall, tenPeak);
  std::printf("%d info-screen visits: %.2f s wall (%.1f ms a visit), peak memory %ld KiB (%+ld KiB), exit %u%s\n",
              visits, manyWall, manyWall * 1000 / visits, manyPeak, manyPeak - tenPeak, exitCode,
              AgainstTarget(manyPeak <= tenPeak, "no growth").c_str());
  return 0;
}
