// What the host itself charges for waking a sleeping process: a loop that does nothing but sleep to
// absolute deadlines, at the rates a live run wakes at (a refresh's 70 a second, a tick's 18.2, a few
// a second), as CPU per wall second. The status cycle's figures in bench_terminal_run and
// bench_window_run cannot go below these on the same machine.
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "bench/process_figures.h"

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
  for (double rate : {70.0, 18.2, 5.0}) {
    timespec at;
    clock_gettime(CLOCK_MONOTONIC, &at);
    long periodNs = long(1e9 / rate);
    int wakes = int(seconds * rate);
    double before = ThisThreadCpuSeconds();
    for (int i = 0; i < wakes; ++i) {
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
