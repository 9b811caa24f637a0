#include "tests/support/stand_in_program.h"

#include "console/console.h"
#include "pc/machine.h"

void PutCell(int column, int row, uint8_t code, uint8_t attribute) {
  PokeWord(0xB800, uint16_t((row - 1) * 160 + (column - 1) * 2), uint16_t(attribute << 8 | code));
}

void PutText(int column, int row, const char* text, uint8_t attribute) {
  for (int i = 0; text[i]; ++i) PutCell(column + i, row, uint8_t(text[i]), attribute);
}

uint16_t WaitForKeyWord() {
  while (!KeyWaiting()) {
  }
  Registers r = {};
  r.ax = 0x0100;  // the word waiting, left in the buffer
  CallInterrupt(0x16, r);
  uint16_t word = r.ax;
  if (ReadKeyCode() == 0) ReadKeyCode();  // Ctrl-Break ends the program here
  return word;
}

void ClicksProgram() {
  ClearScreen();
  PutText(1, 1, "clicks", 0x07);
  for (int i = 0; i < 5; ++i) {
    ToneOn(500);
    WaitMs(20);
    ToneOff();
    WaitMs(30);
  }
  WaitMs(400);
  Terminate(0);
}
