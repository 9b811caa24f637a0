// Ctrl-Break, DOS's Ctrl-C and the end of the program.
#include "console/console.h"
#include "console/console_internal.h"

namespace {

// Interrupt 1Bh: the keyboard BIOS saw Ctrl-Break. Only noted here; the console acts on it at the
// end of its next key read or write.
void OnCtrlBreak() { BreakPressed = 1; }

// Interrupt 23h: DOS caught a Ctrl-C.
void OnDosCtrlC() { Terminate(255); }

}  // namespace

void HookBreak() {
  VectorsTaken = 1;
  SavedBreakVector = GetInterruptVector(0x1B);
  SavedCtrlCVector = GetInterruptVector(0x23);
  SetInterruptVector(0x1B, HandlerAddress(OnCtrlBreak));
  SetInterruptVector(0x23, HandlerAddress(OnDosCtrlC));
}

void CheckBreak() {
  if (BreakPressed == 0) return;
  BreakPressed = 0;
  PendingScanCode = 0;
  for (;;) {  // empty the keyboard
    Registers registers = {};
    registers.ax = 0x0100;
    CallInterrupt(0x16, registers);
    if (registers.flags & ZeroFlag) break;
    registers.ax = 0x0000;
    CallInterrupt(0x16, registers);
  }
  static const char BreakEcho[] = {'^', 'C', 13, 10};
  WriteCharacters(CountedText{BreakEcho, 4});
  Terminate(255);
}

void Terminate(uint8_t exitCode) {
  if (VectorsTaken) {
    SetInterruptVector(0x1B, SavedBreakVector);
    SetInterruptVector(0x23, SavedCtrlCVector);
  }
  EndProcess(exitCode);
}
