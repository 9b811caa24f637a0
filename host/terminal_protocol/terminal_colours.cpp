/*
 * Works out how a cell of the page looks at a given colour depth, and writes the escape sequence
 * that takes the terminal's pen from one look to another. LookOf resolves the attribute through
 * LookOfAttribute and keeps colours as VGA numbers; they become 24-bit, indexed or ANSI parameters
 * only when AppendPenChange writes them. Only differences are written, so the caller must pass as
 * from the look the terminal's pen really has.
 */
#include "host/terminal_protocol/terminal_colours.h"

#include <array>
#include <cstdio>

#include "host/terminal_protocol/decimal_text.h"
#include "host/text/cp437.h"
#include "host/pictures/page_raster.h"

ColourDepth ColourDepthFrom(const char* colorTerm, const char* term) {
  std::string colour = colorTerm ? colorTerm : "";
  std::string name = term ? term : "";
  // Tested before the 256-colour name, so COLORTERM=truecolor wins even where TERM says 256color.
  if (colour == "truecolor" || colour == "24bit" || name.find("direct") != std::string::npos)
    return ColourDepth::TrueColour;
  if (name.find("256color") != std::string::npos) return ColourDepth::Indexed256;
  return ColourDepth::Ansi16;
}

namespace {

// Tries the 6x6x6 cube (16-231), then the greys (232-255), by squared RGB distance. Index 110 is
// 94 into the cube: 94/36 = 2, 94/6%6 = 3, 94%6 = 4, so 135, 175, 215.
int SearchNearest256(int vgaColour) {
  const Rgb& target = VgaPalette[vgaColour & 15];
  static const int CubeLevels[6] = {0, 95, 135, 175, 215, 255};
  int best = 16;
  long bestDistance = -1;
  for (int index = 16; index < 256; ++index) {
    int r, g, b;
    if (index < 232) {
      r = CubeLevels[(index - 16) / 36];
      g = CubeLevels[(index - 16) / 6 % 6];
      b = CubeLevels[(index - 16) % 6];
    } else {
      r = g = b = 8 + 10 * (index - 232);
    }
    long distance = long(r - target.red) * (r - target.red) + long(g - target.green) * (g - target.green) +
                    long(b - target.blue) * (b - target.blue);
    // A negative best distance means nothing has been tried yet; the strict comparison keeps the
    // lowest index on a tie.
    if (bestDistance < 0 || distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

int Nearest256(int vgaColour) {
  // Built once, at the first call, so that later colours cost a lookup instead of 240 distances.
  static const auto Nearest = [] {
    std::array<int, 16> table;
    for (int colour = 0; colour < 16; ++colour) table[size_t(colour)] = SearchNearest256(colour);
    return table;
  }();
  return Nearest[size_t(vgaColour & 15)];
}

int AnsiOrder(int vgaColour) {
  // Swaps bits 0 and 2 and drops the bright bit: 1 becomes 4, 6 becomes 3, and 12 gives 1 just as
  // 4 does.
  int low = vgaColour & 7;
  return ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
}

namespace {

// The monochrome display's dark, normal and bright, and its reverse video, in the terminal's colours.
CellLook MonochromeLook(uint8_t code, uint8_t attribute, const DisplayState& display) {
  // A copy with the flag set makes LookOfAttribute answer as for a monochrome display, whichever
  // one the page is on.
  DisplayState monochrome = display;
  monochrome.monochrome = true;
  AttributeLook shown = LookOfAttribute(attribute, monochrome);
  CellLook look;
  look.foreground = look.background = -1;
  look.reverse = shown.background != 0;
  look.bright = shown.foreground == 15;
  // Equal colours would hide the character on the card, but here both become the terminal's own,
  // so the glyph and underline have to be dropped instead.
  bool dark = shown.foreground == shown.background;
  look.glyph = shown.blinkedOut || dark ? U' ' : Cp437ToUnicode(code);
  look.underline = shown.underline && !shown.blinkedOut && !dark;
  return look;
}

// The card's colours with its blink left to the terminal.
CellLook BbsLook(uint8_t code, uint8_t attribute, const DisplayState& display) {
  // The top bit is masked off so that it cannot act as blink or as a bright background here: 9Fh
  // is looked up as 1Fh and sets blink.
  AttributeLook shown = LookOfAttribute(attribute & 0x7F, display);
  CellLook look;
  look.glyph = Cp437ToUnicode(code);
  look.foreground = int8_t(shown.foreground);
  look.background = int8_t(shown.background);
  look.blink = (attribute & 0x80) != 0;
  return look;
}

}  // namespace

CellLook LookOf(uint8_t code, uint8_t attribute, const DisplayState& display, ColourDepth depth) {
  if (depth == ColourDepth::Monochrome) return MonochromeLook(code, attribute, display);
  if (depth == ColourDepth::AnsiBbs) return BbsLook(code, attribute, display);
  AttributeLook shown = LookOfAttribute(attribute, display);
  CellLook look;
  look.glyph = shown.blinkedOut ? U' ' : Cp437ToUnicode(code);
  look.foreground = int8_t(shown.foreground);
  look.background = int8_t(shown.background);
  // An underline left on the blank would stay visible through the dark phase.
  look.underline = shown.underline && !shown.blinkedOut;
  return look;
}

namespace {

void AppendColour(std::string& out, int colour, bool background, ColourDepth depth) {
  // Must come first: -1 masked with 15 would pick palette entry 15.
  if (colour < 0) {
    AppendDecimal(out, background ? 49 : 39);
  } else if (depth == ColourDepth::TrueColour) {
    const Rgb& rgb = VgaPalette[colour & 15];
    AppendDecimal(out, background ? 48 : 38);
    out += ";2;";
    AppendDecimal(out, rgb.red);
    out += ';';
    AppendDecimal(out, rgb.green);
    out += ';';
    AppendDecimal(out, rgb.blue);
  } else if (depth == ColourDepth::Indexed256) {
    AppendDecimal(out, background ? 48 : 38);
    out += ";5;";
    AppendDecimal(out, Nearest256(colour));
  } else {
    // Bright colours have their own ranges: foreground 12 gives 90 + 1 = 91, background 1 gives 40
    // + 4 = 44.
    int base = background ? (colour >= 8 ? 100 : 40) : (colour >= 8 ? 90 : 30);
    AppendDecimal(out, base + AnsiOrder(colour));
  }
}

// A select graphic rendition written as its parameters come: its introducer before the first, a
// semicolon between them, its final byte after the last; nothing at all without parameters.
class Sgr {
 public:
  explicit Sgr(std::string& out) : out_(out) {}
  // The final byte is written on destruction, so nothing else may be appended to the string while
  // an Sgr with parameters is alive.
  ~Sgr() {
    if (any_) out_ += 'm';
  }
  Sgr(const Sgr&) = delete;
  Sgr& operator=(const Sgr&) = delete;
  // Where the next parameter goes.
  std::string& Next() {
    out_ += any_ ? ";" : "\x1b[";
    any_ = true;
    return out_;
  }
  void Add(int parameter) { AppendDecimal(Next(), parameter); }

 private:
  std::string& out_;
  bool any_ = false;
};

// A pen as an ANSI-BBS terminal holds it: a colour of the 16 (bright by bold) on one of 8, blink.
struct BbsPen {
  int foreground, background;
  bool blink;
};

BbsPen BbsPenOf(const CellLook& look) {
  BbsPen pen{look.foreground < 0 ? 7 : look.foreground, look.background < 0 ? 0 : look.background & 7, look.blink};
  // Swapped before bold is applied, so bold lands on the colour that ends up in front. The new
  // background keeps three bits: 14 on 1 reversed is 1 on 6.
  if (look.reverse) pen = BbsPen{pen.background, pen.foreground & 7, pen.blink};
  if (look.bright) pen.foreground |= 8;
  return pen;
}

void AppendBbsPenChange(std::string& out, const CellLook& from, const CellLook& to) {
  BbsPen was = BbsPenOf(from), want = BbsPenOf(to);
  Sgr sgr(out);
  // The reset also clears the colours, so was becomes the plain pen and the comparisons below send
  // again whatever is still wanted. From 14 on 1 to 7 on 1 the parameters are 0;44.
  if ((was.foreground >= 8 && want.foreground < 8) || (was.blink && !want.blink)) {
    sgr.Add(0);
    was = BbsPen{7, 0, false};
  }
  if (want.foreground >= 8 && was.foreground < 8) sgr.Add(1);
  if (want.blink && !was.blink) sgr.Add(5);
  // Only the low three bits count, as brightness is bold's part: going from 4 to 12 sends just 1.
  if ((want.foreground & 7) != (was.foreground & 7)) sgr.Add(30 + AnsiOrder(want.foreground));
  if (want.background != was.background) sgr.Add(40 + AnsiOrder(want.background));
}

}  // namespace

void AppendPenChange(std::string& out, const CellLook& from, const CellLook& to, ColourDepth depth) {
  if (depth == ColourDepth::AnsiBbs) {
    AppendBbsPenChange(out, from, to);
    return;
  }
  // Every property compared here has its own off or default code, so no reset is needed and
  // unchanged ones stay as they are. At Ansi16, 7 on 0 to 15 on 1 gives 97;44.
  Sgr sgr(out);
  if (to.foreground != from.foreground) AppendColour(sgr.Next(), to.foreground, false, depth);
  if (to.background != from.background) AppendColour(sgr.Next(), to.background, true, depth);
  if (to.bright != from.bright) sgr.Add(to.bright ? 1 : 22);
  if (to.underline != from.underline) sgr.Add(to.underline ? 4 : 24);
  if (to.reverse != from.reverse) sgr.Add(to.reverse ? 7 : 27);
}
