// What the host itself charges for waking a sleeping process: a loop that does nothing but sleep to
// absolute deadlines, at the rates a live run wakes at (a refresh's 70 a second, a tick's 18.2, a few
// a second), as CPU per wall second. The status cycle's figures in bench_terminal_run and
// bench_window_run cannot go below these on the same machine; those two run it beside their run, at
// the run's own rate.
//   bench_wake_floor [SECONDS [RATE]]   (default 4 s at each of 70, 18.2 and 5 a second)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/process_figures.h"

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
  // With a rate, that rate alone: as bench_terminal_run and bench_window_run run it beside a live run.
  std::vector<double> rates = {70.0, 18.2, 5.0};
  if (argc > 2) rates = {std::atof(argv[2])};
  for (double rate : rates) {
    timespec at;
    clock_gettime(CLOCK_MONOTONIC, &at);
    long periodNs = long(1e9 / rate);
    const int settling = 2;  // the first wakes of a process just started cost more: not counted
    int wakes = std::max(int(seconds * rate) - settling, 1);
    double before = 0;
    for (int i = -settling; i < wakes; ++i) {
      if (i == 0) before = ThisThreadCpuSeconds();
      at.tv_nsec += periodNs;
      while (at.tv_nsec >= 1000000000) {
        at.tv_nsec -= 1000000000;
        ++at.tv_sec;
      }
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    }
    double spent = ThisThreadCpuSeconds() - before;
    std::printf("%5.1f wakes a second: %.1f us a wake, %.3f%% of one core\n", rate, spent * 1e6 / wakes,
                100 * spent / seconds);
  }
  return 0;
}
