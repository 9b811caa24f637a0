#include "pc/virtual/private/machine_core.h"

// Interrupt 33h: reached only when a mouse driver's vector is set. Function 0 resets it and
// reports a two-button mouse.
void MachineCore::MouseDriver(Registers& r) {
  if (MemoryWord(0, 0x33 * 4) == 0 && MemoryWord(0, 0x33 * 4 + 2) == 0) return;  // no driver: nothing there
  if (r.ax == 0x0000) {
    r.ax = 0xFFFF;
    r.bx = 2;
    if (observer_) observer_->OnMouseReset();
  }
}
