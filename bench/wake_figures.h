// What a live run's wakes cost against what the host charges for a bare wake, measured side by
// side: the run's threads' CPU and the times they went to sleep (voluntary context switches, each
// ended by a wake), and beside them a thread of the benchmark's own that does nothing but sleep to
// absolute deadlines at the run's rate over the same span (bench_wake_floor, run beside it), on the
// same machine under the same load. The target: the run's CPU at most 1.5 times its wakes at the
// floor's cost per wake.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "bench/process_figures.h"
#include "tests/support/child_process.h"

// The times every thread of a process went to sleep; -1 when the process is gone.
inline long ProcessWakes(pid_t pid) {
  return SumOverThreads<long>(pid, [](const std::string& thread) {
    std::ifstream status(thread + "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(line.find(':') + 1));
    return 0L;
  });
}

// The bare wake, bench_wake_floor run beside the live run as a process of its own (as the run is),
// at the run's rate for the span's length: Start, then Finish for its cost per wake.
class WakeFloor {
 public:
  explicit WakeFloor(std::string program) : program_(std::move(program)) {}
  ~WakeFloor() { Finish(); }
  void Start(double ratePerSecond, double seconds) {
    floor_ = std::make_unique<ChildProcess>(
        program_, std::vector<std::string>{std::to_string(seconds), std::to_string(ratePerSecond)},
        std::vector<std::string>{});
  }
  // 0 when it did not run.
  double Finish() {
    if (!floor_) return microseconds_;
    if (floor_->WaitForExit(120000)) {
      std::string said = floor_->Output();
      size_t at = said.find(": ");
      if (at != std::string::npos) microseconds_ = std::atof(said.c_str() + at + 2);
    }
    floor_.reset();
    return microseconds_;
  }

 private:
  std::string program_;
  std::unique_ptr<ChildProcess> floor_;
  double microseconds_ = 0;
};

// A run's CPU and wakes over a span, against the floor measured over the same span.
struct WakeSpan {
  double cpuSeconds = 0, wallSeconds = 0;
  long wakes = 0;
  double floorMicroseconds = 0;  // a bare wake's, beside it

  double MicrosecondsAWake() const { return wakes > 0 ? cpuSeconds * 1e6 / double(wakes) : 0; }
  bool Met() const { return wakes > 0 && floorMicroseconds > 0 && cpuSeconds * 1e6 <= 1.5 * double(wakes) * floorMicroseconds; }
  void Print() const {
    std::printf("  wakes during the cycle:      %ld in %.2f s wall = %.1f a second\n", wakes, wallSeconds,
                double(wakes) / wallSeconds);
    char target[96];
    std::snprintf(target, sizeof target, "<= 1.5 x the floor: %.1f us", 1.5 * floorMicroseconds);
    std::printf("  CPU per wake:                %.1f us, %.2f x the floor%s\n", MicrosecondsAWake(),
                floorMicroseconds > 0 ? MicrosecondsAWake() / floorMicroseconds : 0.0, AgainstTarget(Met(), target).c_str());
    std::printf("  the floor:                   %.1f us a bare wake (bench_wake_floor at the same rate, beside it)\n",
                floorMicroseconds);
  }
};
