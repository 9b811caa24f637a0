// What a test watches the machine do, kept as it happens: attach with machine.Observe(&trace).
#pragma once

#include <cstdint>
#include <vector>

#include "pc/virtual/virtual_pc.h"

struct PortWrite {
  uint64_t atNs;
  uint16_t port;
  uint8_t value;
};

// A software interrupt as the program called it.
struct InterruptCall {
  uint64_t atNs;
  uint8_t number;
  Registers registers;  // as they went in
};

class MachineTrace : public MachineObserver {
 public:
  void OnPortWrite(uint64_t atNs, uint16_t port, uint8_t value) override { portWrites.push_back({atNs, port, value}); }
  void OnInterrupt(uint64_t atNs, uint8_t number, const Registers& asCalled) override {
    interruptCalls.push_back({atNs, number, asCalled});
  }
  void OnMouseReset() override { ++mouseResets; }
  void OnIdlePollSkipped() override { ++idlePollsSkipped; }

  std::vector<PortWrite> portWrites;
  std::vector<InterruptCall> interruptCalls;
  int mouseResets = 0;
  uint64_t idlePollsSkipped = 0;
};
