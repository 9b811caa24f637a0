// The title screen's own texts and steps.
#pragma once

#include <stdint.h>

#include "console/counted_text.h"
#include "images/unpack_screen_image.h"

extern const CountedText TitleHeadline1;
extern const CountedText TitleHeadline2;

// Both pictures go to the colour text memory, from its first cell, whatever the adapter.
const ScreenRegion ColourTextMemory = {0xB800, 0, 0x8000};

// Pushes the text (at most its first 80 characters) in from the left of its field, one character a
// step, with a 20 ms click at 500 Hz and 30 ms of quiet at each step.
void RevealLine(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background, CountedText text);
