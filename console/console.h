// The run time's console: text attribute, cursor, writing and clearing in a text window, text modes,
// keys, millisecond waits, the speaker, random numbers and the end of the program.
//
// It works the way a DOS run time does, through the video and keyboard BIOS, the BIOS data area, the
// timer's speaker channel and DOS, and does not know which machine it runs on.
#pragma once

#include <stdint.h>

#include "console/counted_text.h"
#include "pc/machine.h"

const uint16_t TallFontFlag = 0x100;  // in CurrentMode: the 8x8 character set, more than 25 rows

struct TextWindowBounds {
  uint8_t left, top, right, bottom;  // columns and rows of the screen, from 1
};

extern uint8_t CurrentAttribute;  // what ClearScreen and WriteText write in
extern uint8_t StartUpAttribute;  // the attribute under the cursor at start, blink cleared
extern uint16_t CurrentMode;      // the BIOS mode, plus TallFontFlag beyond 25 rows
extern TextWindowBounds TextWindow;
extern uint8_t ScreenColumns, ScreenRows;
extern uint16_t LoopsPerMs;       // calibrated busy-wait loops in one millisecond
extern uint32_t RandomSeed;

// Start-up: a text mode (0-3 and 7 stay, any other becomes 3), the screen's geometry, the start-up
// attribute, the calibration of WaitMs, and the Ctrl-Break and Ctrl-C hooks.
void ConsoleStartUp();

void ClearScreen();                       // the window blank in CurrentAttribute, cursor to its top left
void SetTextColour(uint8_t colour);       // the foreground; 16 and above: colour mod 16 with blink
void MoveCursor(uint8_t column, uint8_t row);  // within the window, from 1; outside it: ignored
void WriteText(CountedText text);         // at the cursor in CurrentAttribute: 7 beep, 8, 10, 13, wrap, scroll
void SetTextMode(uint16_t mode);          // BIOS mode in the low byte; a high byte asks for the 8x8 set

bool KeyWaiting();                        // a key to read; takes nothing away
uint8_t ReadKeyCode();                    // the next key's character, or 0 and then its scan code

void WaitMs(uint16_t milliseconds);       // a calibrated busy wait
void ToneOn(uint16_t hertz);              // the speaker sounds; below 19 Hz nothing happens
void ToneOff();

void SeedFromClock();                     // RandomSeed from DOS's time of day
uint16_t RandomBelow(uint16_t limit);     // the next number 0 .. limit - 1

[[noreturn]] void Terminate(uint8_t exitCode);  // vectors back as they were, then the end
