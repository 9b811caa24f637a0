// Real time for a call: the virtual clock held to the host's monotonic clock as in the terminal
// (host/live/real_time_pacer.h), and while it waits, what is pending on the caller's line goes out
// as the line takes it: the wait watches the line for room as well as for the caller's input, and a
// line that takes more neither ends the wait early nor moves the clock.
#pragma once

#include "host/caller/caller_line.h"
#include "pc/virtual/pacer.h"

class CallerPacer : public Pacer {
 public:
  explicit CallerPacer(CallerLine& line) : line_(line) {}
  void Start(uint64_t virtualNs) override;
  void Pace(uint64_t virtualNs) override;

 private:
  bool WakesOnInput() const override { return wakeFd_ >= 0 && !waitsOnTime_; }
  // Waits until the host's deadline, or the caller's input (true).
  bool WaitUntil(uint64_t deadlineNs);

  CallerLine& line_;
  uint64_t startHostNs_ = 0;
};
