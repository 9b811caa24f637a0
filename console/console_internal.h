// What the console's own files share and the program does not use.
#pragma once

#include "console/console.h"

extern uint16_t ConsoleSegment;    // text memory of the current mode: B000h for mode 7, else B800h
extern uint8_t PendingScanCode;    // the second code of an extended key, 0 when none
extern uint8_t BreakPressed;       // set by the Ctrl-Break interrupt
extern FarPointer SavedBreakVector;
extern FarPointer SavedCtrlCVector;
extern uint8_t VectorsTaken;       // the two vectors above hold what start-up found

void VideoBios(Registers& registers);
void ReadScreenGeometry();            // columns, rows, CurrentMode and the whole-screen window
void CalibrateDelay();
void HookBreak();
void WriteCharacters(CountedText text);  // WriteText without the Ctrl-Break check
void CheckBreak();                    // ends the program if Ctrl-Break was pressed
