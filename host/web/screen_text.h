// The visible page as text, for the page's view of it that people can select and copy: each row's
// characters from code page 437 as UTF-8, the blanks at its end left out, a line a row.
#pragma once

#include <string>

#include "pc/virtual/machine_types.h"

// Rows firstRow to lastRow (from 1) of the display, each ended by a newline.
std::string ScreenText(const DisplayState& display, int firstRow, int lastRow);
inline std::string ScreenText(const DisplayState& display) { return ScreenText(display, 1, display.rows); }
