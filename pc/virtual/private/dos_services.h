// Interrupt 21h: the few DOS functions a program of this kind calls. Its own state is what the
// program wrote to standard output; its console writes go through the service at vector 10h.
#pragma once

#include "pc/virtual/private/inside_only.h"

#include <string>

#include "pc/virtual/private/interrupt_service.h"

class MemoryImage;
class ServiceBus;

class DosServices final : public InterruptService {
 public:
  explicit DosServices(ServiceBus& bus);  // sets its Ctrl-C vector (23h) to its own handler

  bool Serve(Registers& r) override;
  bool MayChangeMemory(const Registers& r) const override;

  // Every byte written to standard output or error, in order.
  const std::string& StandardOutput() const { return standardOutput_; }

 private:
  void TimeOfDay(Registers& r) const;
  void Write(Registers& r);
  void TakeCtrlC();

  ServiceBus& bus_;
  MemoryImage& memory_;
  std::string standardOutput_;
};
