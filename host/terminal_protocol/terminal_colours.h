// The text colours of the page as the terminal can show them: the VGA palette exactly in 24-bit
// colour, else the nearest of the 256 indexed colours, else the 16 ANSI colours; where no colour is
// wanted, the monochrome look (bright, normal, underline, reverse) in the terminal's own colours.
// A bulletin board's terminal (ANSI-BBS) has the PC's own 16 colours in the form DOS's ANSI.SYS gave
// them: eight colours, bold for the bright foregrounds and blink for the attribute's top bit, which
// the terminal blinks itself.
#pragma once

#include <cstdint>
#include <string>

#include "pc/virtual/machine_types.h"

enum class ColourDepth { TrueColour, Indexed256, Ansi16, Monochrome, AnsiBbs };

// From the environment the terminal set: COLORTERM=truecolor or 24bit, or a TERM naming "direct",
// for 24-bit; a TERM naming "256color" for 256; 16 otherwise. (NO_COLOR is the person's own word:
// terminal_environment.h.)
ColourDepth ColourDepthFrom(const char* colorTerm, const char* term);

// The xterm 256-colour index (16-255, which terminals do not let themes change) nearest to a VGA colour.
int Nearest256(int vgaColour);

// The ANSI colour (0-7) of a VGA colour's low three bits: VGA counts blue, green, red; ANSI red, green, blue.
int AnsiOrder(int vgaColour);

// How one cell looks in the terminal: its glyph, its colours as VGA colour numbers, and the underline
// of a monochrome display, as the card shows the attribute. A blinking cell in its dark phase shows
// its background only.
struct CellLook {
  char32_t glyph = U' ';
  int8_t foreground = 7, background = 0;  // -1: the terminal's own colour
  bool underline = false;
  bool reverse = false;  // the terminal's own colours swapped (the hint bar, the monochrome look's 70h)
  bool bright = false;   // the terminal's bold: the monochrome look's intensity
  bool blink = false;    // the terminal's blink (ANSI-BBS): the attribute's top bit
  bool operator==(const CellLook&) const = default;
};

// Whether a cell shows nothing on the terminal's own or a black background: a blank glyph, no
// underline, no reverse.
inline bool BlankLook(const CellLook& look) {
  return (look.glyph == U' ' || look.glyph == 0xA0) && look.background <= 0 && !look.underline && !look.reverse;
}

// In Monochrome, every attribute as a monochrome display shows it (as the MDA's own page is shown),
// in the terminal's own colours: intensity as bold, underline, reverse, and dark cells blank. In
// AnsiBbs, a blinking cell keeps its character in both phases: the terminal blinks it.
CellLook LookOf(uint8_t code, uint8_t attribute, const DisplayState& display, ColourDepth depth);

// The SGR sequence that changes the pen from one look to another (empty when nothing changes). In
// AnsiBbs the terminal's own colours are light grey on black, and bold or blink is taken off by a
// reset (SGR 0), which every such terminal knows.
void AppendPenChange(std::string& out, const CellLook& from, const CellLook& to, ColourDepth depth);
