// What holds the virtual clock to a clock outside the machine. The machine itself reads no clock of
// the host's: with no pacer it runs in fast-forward; a live front end passes one that waits until
// the host's time has caught up with the virtual time (host/live/real_time_pacer.h, and the web
// page's host/web/web_pacer.h).
//
// When a wait may end early is the front end's to say, after every frame, in two facts: a
// descriptor that becomes readable when the person does something, and whether it waits on time
// itself (a held key's repeat, an escape's timeout). Every pacer goes by those two and nothing else.
#pragma once

#include <cstdint>

class Pacer {
 public:
  virtual ~Pacer() = default;
  // The run starts (or goes on) at this virtual time.
  virtual void Start(uint64_t virtualNs) = 0;
  // At every display refresh and requested sync: returns once the outside clock has reached virtualNs,
  // or at once when it is past it, or earlier when the person did something (see WakesOnInput).
  virtual void Pace(uint64_t virtualNs) = 0;

  // The front end's word after its last frame: a descriptor readable on the person's input (-1:
  // none), and whether it waits on time.
  void SetWake(int wakeFd, bool waitsOnTime) {
    wakeFd_ = wakeFd;
    waitsOnTime_ = waitsOnTime;
  }
  // While the program idles, how far the machine may run ahead of the outside clock before it syncs
  // with its host anyway: long when a wait ends by itself on the person's input, short when only a
  // sync lets the host see it.
  uint64_t LongestAheadNs() const { return WakesOnInput() ? 1000000000ull : 20000000ull; }
  // Whether the last Pace waited on the wake descriptor until its deadline and found nothing to read
  // there: until the next Pace, the front end has nothing to look for on it (whatever comes meanwhile
  // ends the next wait at once).
  bool WakeDescriptorQuiet() const { return wakeDescriptorQuiet_; }

 protected:
  // Whether a wait ends as soon as the person does something.
  virtual bool WakesOnInput() const = 0;
  int wakeFd_ = -1;
  bool waitsOnTime_ = false;
  bool wakeDescriptorQuiet_ = false;
};
