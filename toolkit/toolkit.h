// The screen toolkit: positioned and centred writes straight into text memory, the cursor's shape and
// place, the 25-line and tall text modes, and a region scroll. Failures are only recorded.
#pragma once

#include <stdint.h>

#include "console/counted_text.h"

const uint8_t ToolkitErrorNoMemory = 9;    // a region move found no buffer
const uint8_t ToolkitErrorNoTallMode = 12; // the tall mode needs EGA or VGA

extern uint16_t ToolkitSegment;      // text memory: B000h in mode 7, else B800h
extern uint8_t SnowFlag;             // wait for the retrace at every cell (CGA)
extern uint8_t AdapterIsEgaOrVga;
extern uint8_t ToolkitLastError;     // 0, or the code of the last failure
extern uint8_t ToolkitErrorReporting;
extern uint16_t ToolkitFreeHeapBytes;  // what the program's heap has free: it has none

void ToolkitStartUp();
void PutText(uint8_t column, uint8_t row, uint8_t attribute, CountedText text);
void PutChars(uint8_t column, uint8_t row, CountedText text);
uint8_t MakeAttribute(uint8_t foreground, uint8_t background);
void PutTextCentred(uint8_t row, uint8_t foreground, uint8_t background, CountedText text);
void HideCursor();
void ShowCursor();
void PlaceCursor(uint8_t column, uint8_t row);
void SetTallMode();
void SetNormalMode();
void ScrollRegion(uint8_t direction, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
