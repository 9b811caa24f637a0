#include "pc/virtual/private/mouse_driver.h"

#include "pc/virtual/machine_observer.h"
#include "pc/virtual/private/memory_image.h"
#include "pc/virtual/private/service_bus.h"

namespace {

const FarPointer DriverEntry = {0xC800, 0xE000};

}  // namespace

MouseDriver::MouseDriver(ServiceBus& bus, bool installed) : bus_(bus), memory_(bus.Memory()) {
  memory_.SetVector(0x33, installed ? DriverEntry : FarPointer{0, 0});
}

bool MouseDriver::Serve(Registers& r) {
  FarPointer vector = memory_.Vector(0x33);
  if (vector.segment == 0 && vector.offset == 0) return false;  // no driver: nothing there to answer
  switch (r.ax) {
    case 0x0000:  // reset: AX FFFFh installed, BX the buttons
      r.ax = 0xFFFF;
      r.bx = 2;
      if (MachineObserver* observer = bus_.Observer()) observer->OnMouseReset();
      return true;
    default: return false;  // not a function this driver offers
  }
}

// A driver's calls are not looked into: any may change what the program draws.
bool MouseDriver::MayChangeMemory(const Registers&) const { return true; }
