// Pieces of the stand-in programs that the front ends' tests run in place of the advertisement:
// direct writes to the colour page, the next key as its BIOS word, and a run of clicks.
#pragma once

#include <stdint.h>

void PutCell(int column, int row, uint8_t code, uint8_t attribute);  // from 1
void PutText(int column, int row, const char* text, uint8_t attribute);

// Waits for a key and returns its BIOS word, taking it out of the buffer (an extended key's scan
// code too). Ctrl-Break ends the program here, with "^C" and 255.
uint16_t WaitForKeyWord();

// Five clicks of 20 ms at 500 Hz, 30 ms apart, then a short wait and the end (exit 0).
[[noreturn]] void ClicksProgram();
