// Interrupt 16h, the keyboard BIOS, and the keyboard interrupt that puts each key that arrives into
// its ring. The ring lives in the BIOS data area; the BIOS keeps nothing else.
#pragma once

#include "pc/virtual/private/inside_only.h"

#include "pc/virtual/private/interrupt_service.h"

class MemoryImage;
class ServiceBus;

class KeyboardBios final : public InterruptService, public KeyboardInterrupt {
 public:
  explicit KeyboardBios(ServiceBus& bus);  // powers the ring on, empty

  bool Serve(Registers& r) override;
  bool MayChangeMemory(const Registers& r) const override;
  void KeyArrived(KeyStroke key) override;

 private:
  void ReadKey(Registers& r);
  void CheckForKey(Registers& r);

  ServiceBus& bus_;
  MemoryImage& memory_;
};
