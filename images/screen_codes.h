// The codes of the crunched screen encoding, shared by the decoder and the tool that crunches the
// pictures. A stream is read one code at a time:
//   0-15     foreground colour 0-15 (the background and blink bits stay)
//   16-23    background colour 0-7 (code - 16; the foreground and blink bits stay)
//   24       next row: the write position goes to the start of the row below the last row start
//   25 n     n + 1 spaces in the current attribute
//   26 n c   n + 1 copies of character c in the current attribute
//   27       the blink bit toggled
//   28-31    nothing
//   32-255   that character, in the current attribute, at the write position
#pragma once

#include <stdint.h>

const uint8_t LastForegroundCode = 15;
const uint8_t FirstBackgroundCode = 16;
const uint8_t LastBackgroundCode = 23;
const uint8_t NextRowCode = 24;
const uint8_t SpaceRunCode = 25;
const uint8_t CharRunCode = 26;
const uint8_t ToggleBlinkCode = 27;
const uint8_t FirstCharacterCode = 32;
