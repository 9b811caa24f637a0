// Ctrl-C where a person watches a live run (a terminal, a board's caller) is the PC's Ctrl-Break.
// The program acts on a break at its next key read or console write, which in the first seconds is
// when the status row's reveal is over (up to 4 s later). A second break while the run still goes
// on is the person's insistence: the run ends at once, without waiting for the program.
#pragma once

#include "pc/virtual/machine_types.h"

class SecondBreak {
 public:
  // Whether this key ends the run now: a break after a break. The first goes to the program.
  bool EndsRun(const KeyStroke& key) {
    if (!key.ctrlBreak) return false;
    if (pressed_) insisted_ = true;
    pressed_ = true;
    return insisted_;
  }
  // Whether the run was ended so.
  bool Insisted() const { return insisted_; }

 private:
  bool pressed_ = false;
  bool insisted_ = false;
};
