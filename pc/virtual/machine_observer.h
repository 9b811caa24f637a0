// What a test may watch the machine do: every port write, every software interrupt as the program
// called it, the mouse driver's resets, and the keyboard polls the machine did not run because
// they would have been the same pass again. Attached with VirtualPc::Observe; the machine keeps
// nothing of this itself.
#pragma once

#include <cstdint>

#include "pc/machine.h"

class MachineObserver {
 public:
  virtual ~MachineObserver() = default;
  virtual void OnPortWrite(uint64_t /*atNs*/, uint16_t /*port*/, uint8_t /*value*/) {}
  virtual void OnInterrupt(uint64_t /*atNs*/, uint8_t /*number*/, const Registers& /*asCalled*/) {}
  virtual void OnMouseReset() {}
  virtual void OnIdlePollSkipped() {}
};
