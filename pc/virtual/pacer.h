// What holds the virtual clock to a clock outside the machine. The machine itself reads no clock of
// the host's: with no pacer it runs in fast-forward; a live front end passes one that waits until
// the host's time has caught up with the virtual time (host/live/real_time_pacer.h).
#pragma once

#include <cstdint>

class Pacer {
 public:
  virtual ~Pacer() = default;
  // The run starts (or goes on) at this virtual time.
  virtual void Start(uint64_t virtualNs) = 0;
  // At every display refresh and requested sync: returns once the outside clock has reached virtualNs,
  // or at once when it is past it.
  virtual void Pace(uint64_t virtualNs) = 0;
};
