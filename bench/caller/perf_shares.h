// Where processes spend their CPU, by perf when it is on the PATH: their CPU sampled with call
// chains (cpu-clock, kernel and user) for a while, then the share of the samples taken under a
// given function (a system call's entry, the network's receive). A diagnosis beside the benchmarks'
// CPU figures, whose totals cannot tell the kernel's parts apart.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class PerfRecording {
 public:
  // Starts recording pids for seconds into path; nothing when perf is missing.
  PerfRecording(const std::vector<pid_t>& pids, double seconds, const std::string& path);
  ~PerfRecording();
  PerfRecording(const PerfRecording&) = delete;
  PerfRecording& operator=(const PerfRecording&) = delete;

  bool Recording() const { return pid_ > 0; }
  // Waits for the recording to end; false when there is none.
  bool Finish();
  // The share (0 to 1) of the samples with function on their call chain; -1 when not known.
  double ShareUnder(const std::string& function) const;

 private:
  pid_t pid_ = -1;
  std::string path_;
  bool finished_ = false;
};
