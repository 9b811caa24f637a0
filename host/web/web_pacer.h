// Real time from the browser's clock. The machine may run ahead of the page only until its next
// display refresh; then the program is suspended until then, or until the person does something,
// when the machine's time is taken to be the page's present (the key is seen at once). A hidden tab
// gets its timers late: the machine then catches up, as a PC keeps time, unless it fell so far
// behind that catching up would freeze the tab; then it carries on from the present.
#pragma once

#include "pc/virtual/pacer.h"

class WebPacer : public Pacer {
 public:
  void Start(uint64_t virtualNs) override;
  bool Pace(uint64_t virtualNs) override;
  void TakeAsNow(uint64_t virtualNs) override;
  // The page ends a wait on the person's input by itself, with no descriptor; unless the front end
  // waits on time (a held key), the machine may wait long.
  bool WakesOnInput() const override { return !waitsOnTime_; }

  static constexpr uint64_t CatchUpLimitNs = 300000000000ull;  // five minutes

 private:
  uint64_t startPageNs_ = 0;  // the page's time at virtual time 0
};
