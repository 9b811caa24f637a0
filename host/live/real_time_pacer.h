// Real time: the virtual clock held to the host's monotonic clock. The machine may run ahead of the
// host only until its next display refresh; then the host sleeps to an absolute deadline, so a
// busy-waiting program costs it almost nothing.
#pragma once

#include "pc/virtual/pacer.h"

// The host's monotonic clock, in nanoseconds.
uint64_t HostMonotonicNs();

// With a wake descriptor (the terminal the keys come from, the X server's connection) and the front
// end not waiting on time, a wait ends as soon as the descriptor is readable or a signal arrives;
// the machine lets its host take the input, and only a key moves the clock (pc/virtual/pacer.h).
class RealTimePacer : public Pacer {
 public:
  RealTimePacer() = default;
  ~RealTimePacer() override;
  RealTimePacer(const RealTimePacer&) = delete;
  RealTimePacer& operator=(const RealTimePacer&) = delete;

  void Start(uint64_t virtualNs) override;
  bool Pace(uint64_t virtualNs) override;
  void TakeAsNow(uint64_t virtualNs) override;
  bool WakesOnInput() const override { return wakeFd_ >= 0 && !waitsOnTime_; }

  // The host away for longer than this (stopped, swapped out): the run carries on from the host's
  // present rather than racing to catch up.
  static constexpr uint64_t CatchUpLimitNs = 250000000;
  // Closer than this to the deadline, the run carries on without a wait.
  static constexpr uint64_t ShortestWaitNs = 1000000;

 protected:
  // Waits until the host's clock reaches deadlineNs; true when the person's input ended it early.
  virtual bool WaitUntil(uint64_t deadlineNs);

 private:
  // The wake descriptor watched for the waits by epoll, registered once rather than at every wait:
  // poll's registering and unregistering it each time costs a wake about a third more than the
  // sleep itself (bench_wake_parts). False where epoll cannot watch it; the waits then poll.
  bool Watching(int fd);

  uint64_t startHostNs_ = 0;  // the host's time at virtual time 0
  int watcher_ = -1;          // the epoll instance, once made
  int watchedFd_ = -1;
  int unwatchableFd_ = -1;    // a descriptor epoll refused: polled instead
  bool epollUnusable_ = false;
};
