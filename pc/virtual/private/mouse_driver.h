// Interrupt 33h: a mouse driver, where the machine has one. Function 0 resets it and reports a
// two-button mouse.
#pragma once

#include "pc/virtual/private/inside_only.h"

#include "pc/virtual/private/interrupt_service.h"

class MemoryImage;
class ServiceBus;

class MouseDriver final : public InterruptService {
 public:
  // Installed, the driver's vector points at its code; else the vector is zero, as DOS leaves it
  // with no driver loaded.
  MouseDriver(ServiceBus& bus, bool installed);

  bool Serve(Registers& r) override;
  bool MayChangeMemory(const Registers& r) const override;

 private:
  ServiceBus& bus_;
  MemoryImage& memory_;
};
