// The characters the terminal is sent: code page 437's glyphs as UTF-8 where the locale's character
// set is UTF-8, else their shapes drawn from plain ASCII (+-| for the box characters, # for the
// blocks and shades, the letter without its accent, and the like), which any terminal shows. A
// bulletin board's terminal takes code page 437's own bytes, one a cell.
#pragma once

#include <string>

enum class Charset { Utf8, Ascii, Cp437 };

// Appends the glyph as the charset writes it. Whether the terminal might draw it two cells wide,
// so that the next cell needs a position of its own.
bool AppendGlyph(std::string& out, char32_t glyph, Charset charset);

// The ASCII character (20h-7Eh) that draws a glyph of code page 437, or of the front end's own
// texts (×, –), best; '?' for any other.
char AsciiShape(char32_t glyph);
