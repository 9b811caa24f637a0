#include "host/terminal_protocol/terminal_charset.h"

#include "host/text/cp437.h"

namespace {

// Code page 437's glyphs beyond printable ASCII drawn in it: 00h-1Fh, then 80h-FFh (7Fh, the house, is
// '^'). The box is +-|, the blocks and shades #, a letter loses its accent.
const char LowShapes[33] = " oo*****#o#oodd*><|!PS-|^v><L-^v";
const char HighShapes[129] =
    "CueaaaaceeeiiiAA"    // 80h-8Fh
    "EaAooouuyOUcLYPf"    // 90h-9Fh
    "aiounNao?--//!<>"    // A0h-AFh
    "###|++++++|+++++"    // B0h-BFh: shades, then the box
    "++++-++++++++-++"    // C0h-CFh
    "+++++++++++#####"    // D0h-DFh: the box, then the blocks
    "aBGpSsutFOOd8fen"    // E0h-EFh
    "=+><()/~o..vn2# ";   // F0h-FFh: FFh is the no-break space

// The control bytes a bulletin board's terminal acts on rather than draws (bell, backspace, tab,
// line feed, form feed, carriage return, escape; NUL is dropped): their glyphs go as ASCII shapes.
bool ActedOnByBbsTerminals(uint8_t code) {
  return code == 0x00 || (code >= 0x07 && code <= 0x0A) || code == 0x0C || code == 0x0D || code == 0x1B;
}

void AppendCp437(std::string& out, char32_t glyph) {
  std::optional<uint8_t> code = UnicodeToCp437(glyph);
  if (!code || ActedOnByBbsTerminals(*code)) out += AsciiShape(glyph);
  else out += char(*code);
}

}  // namespace

char AsciiShape(char32_t glyph) {
  if (glyph >= 0x20 && glyph < 0x7F) return char(glyph);
  if (glyph == 0x00D7) return 'x';  // the multiplication sign of the size notice
  if (glyph == 0x2013) return '-';  // the en dash of the hint bar
  std::optional<uint8_t> code = UnicodeToCp437(glyph);
  if (!code) return '?';
  if (*code < 0x20) return LowShapes[*code];
  if (*code == 0x7F) return '^';
  return HighShapes[*code - 0x80];
}

bool AppendGlyph(std::string& out, char32_t glyph, Charset charset) {
  if (charset == Charset::Ascii) {
    out += AsciiShape(glyph);
    return false;
  }
  if (charset == Charset::Cp437) {
    AppendCp437(out, glyph);
    return false;
  }
  AppendUtf8(out, glyph);
  return glyph >= 0x80;
}
