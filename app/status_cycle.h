// The status cycle's tables, by draw value.
#pragma once

#include <stdint.h>

#include "app/status_row.h"

extern const uint8_t ColourDrawTable[4];      // foreground for later slot texts; 0 keeps the last
extern const PlacedText SlotDrawTable[31];    // column and text; column 0 writes nothing
extern uint8_t CycleKey;                      // the key that ended the last cycle
