#include "host/live/real_time_pacer.h"

#include "host/live/pacing_step.h"

#include <poll.h>
#include <time.h>

#include <cerrno>

uint64_t HostMonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

void RealTimePacer::Start(uint64_t virtualNs) { startHostNs_ = HostMonotonicNs() - virtualNs; }

void RealTimePacer::Pace(uint64_t virtualNs) {
  wakeDescriptorQuiet_ = false;
  uint64_t hostNow = HostMonotonicNs();
  PacingStep step = NextPacingStep(startHostNs_, virtualNs, hostNow, CatchUpLimitNs, ShortestWaitNs);
  if (step.kind == PacingStep::Kind::CarryOnFromNow) startHostNs_ = hostNow - virtualNs;
  if (step.kind != PacingStep::Kind::Wait) return;
  if (WaitUntil(step.deadlineNs)) startHostNs_ = HostMonotonicNs() - virtualNs;  // woken early
}

bool RealTimePacer::WaitUntil(uint64_t deadlineNs) {
  if (!WakesOnInput()) {
    timespec until;
    until.tv_sec = time_t(deadlineNs / 1000000000ull);
    until.tv_nsec = long(deadlineNs % 1000000000ull);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    return false;
  }
  uint64_t now = HostMonotonicNs();
  uint64_t waitNs = deadlineNs > now ? deadlineNs - now : 0;
  timespec wait;
  wait.tv_sec = time_t(waitNs / 1000000000ull);
  wait.tv_nsec = long(waitNs % 1000000000ull);
  pollfd input{wakeFd_, POLLIN, 0};
  int ready = ppoll(&input, 1, &wait, nullptr);
  wakeDescriptorQuiet_ = ready == 0;
  return ready != 0;
}
