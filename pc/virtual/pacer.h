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
  // While the program idles, how far the machine may run ahead of the outside clock before it syncs
  // with its host anyway: short when only a sync lets the host see the person's input, long when a
  // wait for input ends at once by itself.
  virtual uint64_t LongestAheadNs() const = 0;
};
