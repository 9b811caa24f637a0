// What the machine's core knows of a service: the vector it serves, and these few calls. The video
// BIOS serves 10h, the keyboard BIOS 16h (and the keyboard interrupt, 09h), DOS 21h and the mouse
// driver 33h; machine_board.cpp attaches each to its vector.
#pragma once

#include "pc/virtual/private/inside_only.h"

#include "pc/machine.h"
#include "pc/virtual/machine_types.h"

class InterruptService {
 public:
  virtual ~InterruptService() = default;
  // One call: the registers as the caller passed them, left as the service leaves them. False for a
  // function the service does not offer, whose registers come back unchanged, as from an iret.
  virtual bool Serve(Registers& registers) = 0;
  // Whether the call may change memory beyond the BIOS data area (idle polling compares that area as
  // a whole) or what the host is shown; asked before the call.
  virtual bool MayChangeMemory(const Registers& registers) const = 0;
};

// The keyboard interrupt's handler: a key stroke has come from the keyboard.
class KeyboardInterrupt {
 public:
  virtual ~KeyboardInterrupt() = default;
  virtual void KeyArrived(KeyStroke key) = 0;
};
