#include "host/terminal_protocol/terminal_colours.h"

#include <array>
#include <cstdio>

#include "host/text/cp437.h"
#include "host/pictures/page_raster.h"

ColourDepth ColourDepthFrom(const char* colorTerm, const char* term) {
  std::string colour = colorTerm ? colorTerm : "";
  std::string name = term ? term : "";
  if (colour == "truecolor" || colour == "24bit" || name.find("direct") != std::string::npos)
    return ColourDepth::TrueColour;
  if (name.find("256color") != std::string::npos) return ColourDepth::Indexed256;
  return ColourDepth::Ansi16;
}

namespace {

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
    if (bestDistance < 0 || distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

int Nearest256(int vgaColour) {
  static const auto Nearest = [] {
    std::array<int, 16> table;
    for (int colour = 0; colour < 16; ++colour) table[size_t(colour)] = SearchNearest256(colour);
    return table;
  }();
  return Nearest[size_t(vgaColour & 15)];
}

int AnsiOrder(int vgaColour) {
  int low = vgaColour & 7;
  return ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
}

namespace {

// The monochrome display's dark, normal and bright, and its reverse video, in the terminal's colours.
CellLook MonochromeLook(uint8_t code, uint8_t attribute, const DisplayState& display) {
  DisplayState monochrome = display;
  monochrome.monochrome = true;
  AttributeLook shown = LookOfAttribute(attribute, monochrome);
  CellLook look;
  look.foreground = look.background = -1;
  look.reverse = shown.background != 0;
  look.bright = shown.foreground == 15;
  bool dark = shown.foreground == shown.background;
  look.glyph = shown.blinkedOut || dark ? U' ' : Cp437ToUnicode(code);
  look.underline = shown.underline && !shown.blinkedOut && !dark;
  return look;
}

// The card's colours with its blink left to the terminal.
CellLook BbsLook(uint8_t code, uint8_t attribute, const DisplayState& display) {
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
  look.underline = shown.underline && !shown.blinkedOut;
  return look;
}

namespace {

void AppendColour(std::string& out, int colour, bool background, ColourDepth depth) {
  char text[32];
  if (colour < 0) {
    std::snprintf(text, sizeof text, "%d", background ? 49 : 39);
  } else if (depth == ColourDepth::TrueColour) {
    const Rgb& rgb = VgaPalette[colour & 15];
    std::snprintf(text, sizeof text, "%d;2;%d;%d;%d", background ? 48 : 38, rgb.red, rgb.green, rgb.blue);
  } else if (depth == ColourDepth::Indexed256) {
    std::snprintf(text, sizeof text, "%d;5;%d", background ? 48 : 38, Nearest256(colour));
  } else {
    int base = background ? (colour >= 8 ? 100 : 40) : (colour >= 8 ? 90 : 30);
    std::snprintf(text, sizeof text, "%d", base + AnsiOrder(colour));
  }
  out += text;
}

// A pen as an ANSI-BBS terminal holds it: a colour of the 16 (bright by bold) on one of 8, blink.
struct BbsPen {
  int foreground, background;
  bool blink;
};

BbsPen BbsPenOf(const CellLook& look) {
  BbsPen pen{look.foreground < 0 ? 7 : look.foreground, look.background < 0 ? 0 : look.background & 7, look.blink};
  if (look.reverse) pen = BbsPen{pen.background, pen.foreground & 7, pen.blink};
  if (look.bright) pen.foreground |= 8;
  return pen;
}

void AppendSgr(std::string& out, const std::string& parameters) {
  if (parameters.empty()) return;
  out += "\x1b[";
  out += parameters;
  out += 'm';
}

void AppendBbsPenChange(std::string& out, const CellLook& from, const CellLook& to) {
  BbsPen was = BbsPenOf(from), want = BbsPenOf(to);
  std::string parameters;
  auto add = [&parameters](int item) {
    if (!parameters.empty()) parameters += ';';
    parameters += std::to_string(item);
  };
  if ((was.foreground >= 8 && want.foreground < 8) || (was.blink && !want.blink)) {
    add(0);
    was = BbsPen{7, 0, false};
  }
  if (want.foreground >= 8 && was.foreground < 8) add(1);
  if (want.blink && !was.blink) add(5);
  if ((want.foreground & 7) != (was.foreground & 7)) add(30 + AnsiOrder(want.foreground));
  if (want.background != was.background) add(40 + AnsiOrder(want.background));
  AppendSgr(out, parameters);
}

}  // namespace

void AppendPenChange(std::string& out, const CellLook& from, const CellLook& to, ColourDepth depth) {
  if (depth == ColourDepth::AnsiBbs) {
    AppendBbsPenChange(out, from, to);
    return;
  }
  std::string parameters;
  auto add = [&parameters](const std::string& item) {
    if (!parameters.empty()) parameters += ';';
    parameters += item;
  };
  if (to.foreground != from.foreground) {
    std::string item;
    AppendColour(item, to.foreground, false, depth);
    add(item);
  }
  if (to.background != from.background) {
    std::string item;
    AppendColour(item, to.background, true, depth);
    add(item);
  }
  if (to.bright != from.bright) add(to.bright ? "1" : "22");
  if (to.underline != from.underline) add(to.underline ? "4" : "24");
  if (to.reverse != from.reverse) add(to.reverse ? "7" : "27");
  AppendSgr(out, parameters);
}
