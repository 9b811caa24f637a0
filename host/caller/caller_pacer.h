// Real time for a call: the virtual clock held to the host's monotonic clock as in the terminal
// (host/live/real_time_pacer.h), and while it waits, what is pending on the caller's line goes out
// as the line takes it: the wait watches the line for room as well as for the caller's input, and a
// line that takes more neither ends the wait early nor moves the clock.
#pragma once

#include "host/caller/caller_line.h"
#include "host/live/real_time_pacer.h"

class CallerPacer : public RealTimePacer {
 public:
  explicit CallerPacer(CallerLine& line) : line_(line) {}

 private:
  bool WaitUntil(uint64_t deadlineNs) override;

  CallerLine& line_;
};
