#include "console/console.h"
#include "console/console_internal.h"

void VideoBios(Registers& registers) { CallInterrupt(0x10, registers); }

void ConsoleStartUp() {
  Registers registers = {};
  registers.ax = 0x0F00;  // current video mode
  VideoBios(registers);
  uint8_t mode = LowByte(registers.ax) & 0x7F;
  if (mode > 3 && mode != 7) {
    registers = Registers{};
    registers.ax = 0x0003;
    VideoBios(registers);
  }
  ReadScreenGeometry();

  registers = Registers{};
  registers.ax = 0x0800;  // character and attribute under the cursor
  VideoBios(registers);
  StartUpAttribute = HighByte(registers.ax) & 0x7F;
  CurrentAttribute = StartUpAttribute;

  CalibrateDelay();
  HookBreak();
}
