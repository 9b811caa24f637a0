// What a real-time pacer does at a display refresh, whatever its clock: carry on (the host's time
// is at the deadline or past it), carry on from the host's present (it was away for longer than it
// may catch up), or wait until the deadline. Times are the host's, in nanoseconds.
#pragma once

#include <cstdint>

struct PacingStep {
  enum class Kind { CarryOn, CarryOnFromNow, Wait } kind;
  uint64_t deadlineNs;  // the host's time for the virtual time paced to
};

inline PacingStep NextPacingStep(uint64_t startHostNs, uint64_t virtualNs, uint64_t hostNowNs, uint64_t catchUpLimitNs,
                                 uint64_t shortestWaitNs) {
  uint64_t deadline = startHostNs + virtualNs;
  if (hostNowNs > deadline + catchUpLimitNs) return {PacingStep::Kind::CarryOnFromNow, deadline};
  if (deadline < hostNowNs + shortestWaitNs) return {PacingStep::Kind::CarryOn, deadline};
  return {PacingStep::Kind::Wait, deadline};
}
