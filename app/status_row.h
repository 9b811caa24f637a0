// Row 25: the status line, its five slots and its separators.
#pragma once

#include <stdint.h>

#include "console/counted_text.h"

extern const CountedText BoardPhone;      // the board's number, 13 characters
extern const CountedText StatusLineText;  // the whole row, 79 characters from column 1

// A piece of the row by column: the separators, and the slots' facts and slogans.
struct PlacedText {
  uint8_t column;  // 0: nothing
  CountedText text;
};

const uint8_t StatusRow = 25;
const uint8_t StatusSeparatorCount = 6;
extern const PlacedText StatusSeparators[StatusSeparatorCount];

// The line in CurrentAttribute with the given foreground, then the separators in light grey on black.
void PaintStatusRow(uint8_t colour);
