// A PC keyboard's typematic repeat: the last key pressed, held down, is sent again after 500 ms and
// then 10.9 times a second until it is let go or another key goes down. The host's own repeats
// play no part, so a key repeats as on a PC whatever the host's settings. Time is passed in.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/virtual/machine_types.h"

class Typematic {
 public:
  static constexpr uint64_t DelayUs = 500000;
  static constexpr uint64_t PeriodUs = 91743;  // 10.9 a second

  // The key (any number that names it) went down at nowUs and gave stroke.
  void Press(int key, KeyStroke stroke, uint64_t nowUs);
  void Release(int key);  // that key went up
  void Stop();            // another key went down, or the keyboard went away
  // The repeats due by nowUs. A host that was away long gets one, not a flood: the next is
  // then a period later.
  void Due(uint64_t nowUs, std::vector<KeyStroke>& out);
  bool Held() const { return held_; }

 private:
  bool held_ = false;
  int key_ = 0;
  KeyStroke stroke_;
  uint64_t nextUs_ = 0;
};
