// The program's own character set at a CTerm caller's (SyncTERM and its kind): loaded into one of the
// terminal's loadable font slots and selected as its normal font. A selection changes only what is
// written after it, so the page is drawn again after one.
#pragma once

#include <cstdint>
#include <string>

// The slot the program's set goes into (46-255 are loadable; 0 is the terminal's code page 437).
const int CtermProgramFontSlot = 255;
const int CtermRomFontSlot = 0;

// ESC P CTerm:Font:SLOT:BASE64 ESC \ : the 256 glyphs of height lines each (16, 14 or 8), each glyph
// stride bytes after the one before, top line first, the leftmost dot in the top bit.
std::string CtermFontUpload(int slot, const uint8_t* glyphs, int height, int stride);

// CSI 0 ; SLOT SP D: the slot as the font of normal text.
std::string CtermFontSelection(int slot);
