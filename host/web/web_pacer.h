// Real time from the browser's clock. The machine may run ahead of the page only until its next
// display refresh; then the program is suspended until then, or until the person does something,
// when the machine's time is taken to be the page's present (the key is seen at once). A hidden tab
// gets its timers late: the machine then catches up, as a PC keeps time, unless it fell so far
// behind that catching up would freeze the tab; then it carries on from the present.
#pragma once

#include "host/common/pc_keyboard_map.h"
#include "pc/virtual/pacer.h"

class WebPacer : public Pacer {
 public:
  explicit WebPacer(const PcKeyboardMap& keyboard) : keyboard_(keyboard) {}
  void Start(uint64_t virtualNs) override;
  void Pace(uint64_t virtualNs) override;
  // The page wakes the machine at once on input, unless the keyboard waits on time (a held key).
  uint64_t LongestAheadNs() const override { return keyboard_.Waiting() ? 20000000ull : 1000000000ull; }

  static constexpr uint64_t CatchUpLimitNs = 300000000000ull;  // five minutes

 private:
  const PcKeyboardMap& keyboard_;
  uint64_t startPageNs_ = 0;  // the page's time at virtual time 0
};
