// The rules that the screen font's face keeps to, checked on the 4096 bytes of the set.
#include "font_rules.h"

#include <cstdio>

namespace {

const int GlyphCount = 256;
const int ScanLines = 16;

using Font = std::array<uint8_t, 4096>;

uint8_t Row(const Font& font, int code, int line) { return font[16 * code + line]; }

int PixelCount(uint8_t bits) {
  int count = 0;
  for (; bits; bits &= (uint8_t)(bits - 1)) ++count;
  return count;
}

int GlyphPixels(const Font& font, int code) {
  int count = 0;
  for (int line = 0; line < ScanLines; ++line) count += PixelCount(Row(font, code, line));
  return count;
}

int FirstLine(const Font& font, int code) {
  for (int line = 0; line < ScanLines; ++line)
    if (Row(font, code, line)) return line;
  return -1;
}

int LastLine(const Font& font, int code) {
  for (int line = ScanLines - 1; line >= 0; --line)
    if (Row(font, code, line)) return line;
  return -1;
}

// The pixel columns that any scan line of the glyph uses.
uint8_t Columns(const Font& font, int code) {
  uint8_t used = 0;
  for (int line = 0; line < ScanLines; ++line) used |= Row(font, code, line);
  return used;
}

// The leftmost and rightmost set pixel of a scan line, as a column from 0 (bit 7) to 7 (bit 0); -1
// when none is set.
int LeftColumn(uint8_t bits) {
  for (int column = 0; column < 8; ++column)
    if (bits & (0x80 >> column)) return column;
  return -1;
}

int RightColumn(uint8_t bits) {
  for (int column = 7; column >= 0; --column)
    if (bits & (0x80 >> column)) return column;
  return -1;
}

// A row that is one unbroken run of set pixels.
bool OneRun(uint8_t bits) {
  if (!bits) return false;
  int left = LeftColumn(bits), right = RightColumn(bits);
  return PixelCount(bits) == right - left + 1;
}

// Scan lines first..last each one run, each within the one above it.
bool Narrows(const Font& font, int code, int first, int last) {
  for (int line = first; line <= last; ++line) {
    uint8_t here = Row(font, code, line);
    if (!OneRun(here)) return false;
    if (line > first && (here & ~Row(font, code, line - 1))) return false;
  }
  return true;
}

// Scan lines first..last widen, each containing the one above, to their widest, then narrow, each
// within the one above; the first and the last are narrower than the widest.
bool IsDiamond(const Font& font, int code, int first, int last) {
  if (last - first < 2 || !OneRun(Row(font, code, first))) return false;
  int line = first;
  auto contains = [&](int outer, int inner) {
    uint8_t wider = Row(font, code, outer), narrower = Row(font, code, inner);
    return OneRun(wider) && (narrower & ~wider) == 0;
  };
  while (line < last && contains(line + 1, line)) ++line;
  int widest = PixelCount(Row(font, code, line));
  while (line < last && contains(line, line + 1)) ++line;
  return line == last && PixelCount(Row(font, code, first)) < widest && PixelCount(Row(font, code, last)) < widest;
}

std::string Name(int code) {
  char text[32];
  if (code > 32 && code < 127)
    std::snprintf(text, sizeof text, "code %d '%c'", code, (char)code);
  else
    std::snprintf(text, sizeof text, "code %d (%02Xh)", code, code);
  return text;
}

std::string Hex(uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

std::string Lines(int first, int last) {
  if (first < 0) return "none";
  if (first == last) return "scan line " + std::to_string(first);
  return "scan lines " + std::to_string(first) + "-" + std::to_string(last);
}


struct FixedGlyph {
  int code;
  uint8_t bytes[16];
};

const FixedGlyph FixedGlyphs[] = {
    {1, {0x00, 0x00, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD, 0x99, 0x81, 0x81, 0x7E, 0x00, 0x00, 0x00, 0x00}},
    {36, {0x00, 0x0C, 0x0C, 0x3E, 0x63, 0x61, 0x60, 0x3E, 0x03, 0x43, 0x63, 0x3E, 0x0C, 0x0C, 0x00, 0x00}},
    {47, {0x00, 0x00, 0x01, 0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {95, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}},
    {97, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x79, 0xC7, 0xC3, 0xC3, 0xE7, 0x7B, 0x00, 0x00, 0x00, 0x00}},
    {196, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

// Where the pixels of the face's characters begin and end. A first line of -1 is not checked; the
// last line may lie anywhere from lastLow to lastHigh.
struct Extent {
  const char* characters;
  int first, lastLow, lastHigh;
  const char* what;
};

const Extent Extents[] = {
    {"acemnorsuvwxz", 6, 11, 11, "a lower-case letter on the x-height"},
    {"bd", 2, 11, 11, "a lower-case letter rising from scan line 2"},
    {"fhiklt", 3, 11, 11, "a lower-case letter rising from scan line 3"},
    {"gpqy", 6, 14, 14, "a lower-case letter descending to scan line 14"},
    {"j", -1, 14, 14, "a lower-case letter descending to scan line 14"},
    {"ACEJMNORSTUVWX", 4, 11, 11, "a capital starting at scan line 4 on the baseline"},
    {"PQ", 4, 13, 14, "a capital starting at scan line 4 and descending to 13-14"},
    {"GY", 4, 15, 15, "a capital starting at scan line 4 and descending to 15"},
    {"Z", 4, 12, 12, "a capital starting at scan line 4 with a tail on 12"},
    {"BIK", 2, 11, 11, "a capital rising from scan line 2 on the baseline"},
    {"L", 2, 12, 12, "a capital rising from scan line 2 with a foot on 12"},
    {"F", 2, 13, 14, "a capital rising from scan line 2 and descending to 13-14"},
    {"D", 3, 11, 11, "a capital rising from scan line 3 on the baseline"},
    {"H", 1, 11, 11, "a capital rising from scan line 1 on the baseline"},
    {"02689", 3, 11, 11, "a digit from scan line 3 on the baseline"},
    {"147", 3, 12, 12, "a digit from scan line 3 reaching down to 12"},
    {"3", 3, 13, 13, "a digit from scan line 3 reaching down to 13"},
    {"5", 2, 13, 13, "a digit from scan line 2 reaching down to 13"},
    {"$", 1, 13, 13, "an S on 3-11 with bars on 1-2 and 12-13"},
    {"/", 2, 9, 9, "a stroke from scan line 2 to 9"},
    {"\\", 2, 10, 10, "a stroke from scan line 2 to 10"},
    {"-", 6, 6, 6, "a line on scan line 6"},
    {"_", 12, 12, 12, "a line on scan line 12"},
    {"`", 0, 2, 2, "a mark at the very top"},
    {"'\"^", 1, 4, 4, "a mark on scan lines 1-4"},
    {"~", 2, 3, 3, "a mark on scan lines 2-3"},
    {",", 8, 11, 11, "a mark on scan lines 8-11 that does not descend"},
    {".", 9, 10, 10, "a dot on scan lines 9-10"},
    {"<>", 1, 11, 11, "a tall sign on scan lines 1-11"},
};

// Box drawing: the line on each side of the cell, 0 none, 1 single, 2 double.
struct BoxArms {
  int code;
  int up, down, left, right;
};

const BoxArms BoxCharacters[] = {
    {179, 1, 1, 0, 0}, {180, 1, 1, 1, 0}, {181, 1, 1, 2, 0}, {182, 2, 2, 1, 0}, {183, 0, 2, 1, 0},
    {184, 0, 1, 2, 0}, {185, 2, 2, 2, 0}, {186, 2, 2, 0, 0}, {187, 0, 2, 2, 0}, {188, 2, 0, 2, 0},
    {189, 2, 0, 1, 0}, {190, 1, 0, 2, 0}, {191, 0, 1, 1, 0}, {192, 1, 0, 0, 1}, {193, 1, 0, 1, 1},
    {194, 0, 1, 1, 1}, {195, 1, 1, 0, 1}, {196, 0, 0, 1, 1}, {197, 1, 1, 1, 1}, {198, 1, 1, 0, 2},
    {199, 2, 2, 0, 1}, {200, 2, 0, 0, 2}, {201, 0, 2, 0, 2}, {202, 2, 0, 2, 2}, {203, 0, 2, 2, 2},
    {204, 2, 2, 0, 2}, {205, 0, 0, 2, 2}, {206, 2, 2, 2, 2}, {207, 1, 0, 2, 2}, {208, 2, 0, 1, 1},
    {209, 0, 1, 2, 2}, {210, 0, 2, 1, 1}, {211, 2, 0, 0, 1}, {212, 1, 0, 0, 2}, {213, 0, 1, 0, 2},
    {214, 0, 2, 0, 1}, {215, 2, 2, 1, 1}, {216, 1, 1, 2, 2}, {217, 1, 0, 1, 0}, {218, 0, 1, 0, 1},
};

// A vertical line crosses the top and bottom edges in these pixels; a horizontal one crosses the left
// and right edges on these scan lines (bit n = scan line n).
const uint8_t VerticalLine[3] = {0x00, 0x18, 0x66};
const uint16_t HorizontalLine[3] = {0x0000, 1u << 7, (1u << 6) | (1u << 8)};
const char* const LineKind[3] = {"no line", "a single line", "a double line"};

std::string EdgeColumns(uint8_t bits) {
  if (!bits) return "nothing";
  std::string text = "columns";
  for (int column = 0; column < 8; ++column)
    if (bits & (0x80 >> column)) text += " " + std::to_string(column);
  return text;
}

std::string EdgeLines(uint16_t lines) {
  if (!lines) return "nothing";
  std::string text = "scan lines";
  for (int line = 0; line < ScanLines; ++line)
    if (lines & (1u << line)) text += " " + std::to_string(line);
  return text;
}

// The scan lines on which a column of the glyph is set.
uint16_t ColumnLines(const Font& font, int code, int column) {
  uint16_t lines = 0;
  for (int line = 0; line < ScanLines; ++line)
    if (Row(font, code, line) & (0x80 >> column)) lines |= (uint16_t)(1u << line);
  return lines;
}

void CheckBlanks(const Font& font, std::vector<std::string>& broken) {
  for (int code = 0; code < GlyphCount; ++code) {
    bool blank = code == 0 || code == 32 || code == 255;
    int pixels = GlyphPixels(font, code);
    if (blank && pixels)
      broken.push_back(Name(code) + ": must be blank, but has " + std::to_string(pixels) + " pixels set");
    if (!blank && !pixels)
      broken.push_back(Name(code) + ": is empty; every code but 0, 32 and 255 must show something");
  }
}

void CheckFixedGlyphs(const Font& font, std::vector<std::string>& broken) {
  for (const FixedGlyph& fixed : FixedGlyphs) {
    std::string differences;
    for (int line = 0; line < ScanLines; ++line) {
      uint8_t has = Row(font, fixed.code, line);
      if (has != fixed.bytes[line])
        differences += " " + std::to_string(line) + " (" + Hex(has) + ", must be " + Hex(fixed.bytes[line]) + ")";
    }
    if (!differences.empty())
      broken.push_back(Name(fixed.code) + ": must be exactly its fixed glyph; scan lines" + differences);
  }
}

void CheckExtents(const Font& font, std::vector<std::string>& broken) {
  for (const Extent& extent : Extents) {
    for (const char* c = extent.characters; *c; ++c) {
      int code = (unsigned char)*c;
      int first = FirstLine(font, code), last = LastLine(font, code);
      bool firstRight = extent.first < 0 || first == extent.first;
      bool lastRight = last >= extent.lastLow && last <= extent.lastHigh;
      if (firstRight && lastRight) continue;
      std::string must = extent.first < 0 ? "must end on scan line " : "must run from scan line " + std::to_string(extent.first) + " to ";
      must += std::to_string(extent.lastLow);
      if (extent.lastHigh != extent.lastLow) must += "-" + std::to_string(extent.lastHigh);
      broken.push_back(Name(code) + ", " + extent.what + ": " + must + ", but its pixels lie on " + Lines(first, last));
    }
  }
}

void CheckMarkShapes(const Font& font, std::vector<std::string>& broken) {
  // The foot of L and the tail of Z on scan line 12.
  const struct {
    char character;
    int pixels;
    const char* what;
  } Tails[] = {{'L', 1, "a one-pixel foot"}, {'Z', 2, "a two-pixel tail"}};
  for (const auto& tail : Tails) {
    int pixels = PixelCount(Row(font, tail.character, 12));
    if (pixels != tail.pixels)
      broken.push_back(Name(tail.character) + ": must have " + tail.what + " on scan line 12, has " +
                       std::to_string(pixels) + " pixels there");
  }

  // '-' and '_' run across the whole cell.
  const struct {
    char character;
    int line;
  } Rules[] = {{'-', 6}, {'_', 12}};
  for (const auto& rule : Rules) {
    if (Row(font, rule.character, rule.line) != 0xFF)
      broken.push_back(Name(rule.character) + ": must run across all eight pixels of scan line " +
                       std::to_string(rule.line));
  }

  // '\' runs from the top left to the bottom right, three pixels wide on every scan line.
  {
    int code = '\\';
    bool wide = true, downhill = true;
    int previous = -1;
    for (int line = 2; line <= 10; ++line) {
      uint8_t bits = Row(font, code, line);
      if (!OneRun(bits) || PixelCount(bits) != 3) wide = false;
      if (LeftColumn(bits) < previous) downhill = false;
      previous = LeftColumn(bits);
    }
    if (!wide) broken.push_back(Name(code) + ": must be one run of three pixels on each of scan lines 2-10");
    if (!downhill || LeftColumn(Row(font, code, 2)) != 0 || RightColumn(Row(font, code, 10)) != 7)
      broken.push_back(Name(code) + ": must run from the top left (column 0) down to the bottom right (column 7)");
  }

  // '|' is broken on scan line 6.
  {
    int code = '|';
    if (Row(font, code, 6) || FirstLine(font, code) >= 6 || LastLine(font, code) <= 6)
      broken.push_back(Name(code) + ": must be broken on scan line 6, with its stroke above and below it");
  }

  // '<' and '>' are thin: no wider than five pixels.
  for (int code : {'<', '>'}) {
    uint8_t used = Columns(font, code);
    if (used && RightColumn(used) - LeftColumn(used) + 1 > 5)
      broken.push_back(Name(code) + ": must be thin, at most five pixels wide; it spans " +
                       std::to_string(RightColumn(used) - LeftColumn(used) + 1));
  }

  // '!' is a stroke that tapers downward, then a gap, then a diamond of a dot.
  {
    int code = '!';
    int first = FirstLine(font, code), last = LastLine(font, code);
    int gap = first;
    while (gap >= 0 && gap <= last && Row(font, code, gap)) ++gap;
    int dotTop = gap;
    while (dotTop >= 0 && dotTop <= last && !Row(font, code, dotTop)) ++dotTop;
    if (first < 0 || gap > last || !Narrows(font, code, first, gap - 1))
      broken.push_back(Name(code) + ": its stroke must narrow (never widen) from the top down to a gap above the dot");
    if (first < 0 || gap > last || !IsDiamond(font, code, dotTop, last))
      broken.push_back(Name(code) + ": its dot must be a diamond, widening from a point and narrowing to one");
  }
}

void CheckLetterWidth(const Font& font, std::vector<std::string>& broken) {
  int full = 0;
  for (int code = 'a'; code <= 'z'; ++code)
    if (Columns(font, code) == 0xFF) ++full;
  if (2 * full < 26)
    broken.push_back("codes 97-122 (a-z): most lower-case letters must use all eight pixel columns, but only " +
                     std::to_string(full) + " of 26 do");
}

void CheckShadesAndBlocks(const Font& font, std::vector<std::string>& broken) {
  const struct {
    int code;
    int pixels;
    const char* what;
  } Shades[] = {{176, 32, "a quarter"}, {177, 64, "half"}, {178, 96, "three quarters"}};
  for (const auto& shade : Shades) {
    int pixels = GlyphPixels(font, shade.code);
    if (pixels != shade.pixels)
      broken.push_back(Name(shade.code) + ": a shade must set " + shade.what + " of the 128 pixels (" +
                       std::to_string(shade.pixels) + "), sets " + std::to_string(pixels));
  }
  const struct {
    int code;
    uint8_t top, bottom;  // scan lines 0-7 and 8-15
    const char* what;
  } Blocks[] = {{219, 0xFF, 0xFF, "the full block"},
                {220, 0x00, 0xFF, "the lower half block (scan lines 8-15)"},
                {221, 0xF0, 0xF0, "the left half block (columns 0-3)"},
                {222, 0x0F, 0x0F, "the right half block (columns 4-7)"},
                {223, 0xFF, 0x00, "the upper half block (scan lines 0-7)"}};
  for (const auto& block : Blocks) {
    bool right = true;
    for (int line = 0; line < ScanLines; ++line)
      if (Row(font, block.code, line) != (line < 8 ? block.top : block.bottom)) right = false;
    if (!right) broken.push_back(Name(block.code) + ": must be exactly " + block.what);
  }
}

void CheckBoxDrawing(const Font& font, std::vector<std::string>& broken) {
  for (const BoxArms& box : BoxCharacters) {
    const struct {
      const char* edge;
      int kind;
      bool vertical;
      int where;  // scan line for the top and bottom edges, column for the left and right ones
    } Edges[] = {{"top", box.up, true, 0},
                 {"bottom", box.down, true, 15},
                 {"left", box.left, false, 0},
                 {"right", box.right, false, 7}};
    for (const auto& edge : Edges) {
      if (edge.vertical) {
        uint8_t has = Row(font, box.code, edge.where);
        if (has != VerticalLine[edge.kind])
          broken.push_back(Name(box.code) + ": the " + edge.edge + " edge must carry " + LineKind[edge.kind] +
                           " (" + EdgeColumns(VerticalLine[edge.kind]) + "), has " + EdgeColumns(has));
      } else {
        uint16_t has = ColumnLines(font, box.code, edge.where);
        if (has != HorizontalLine[edge.kind])
          broken.push_back(Name(box.code) + ": the " + edge.edge + " edge must carry " + LineKind[edge.kind] +
                           " (" + EdgeLines(HorizontalLine[edge.kind]) + "), has " + EdgeLines(has));
      }
    }
  }
  // The straight lines are whole.
  const struct {
    int code;
    bool vertical;
    int kind;
  } Straight[] = {{179, true, 1}, {186, true, 2}, {196, false, 1}, {205, false, 2}};
  for (const auto& line : Straight) {
    bool whole = true;
    for (int y = 0; y < ScanLines; ++y) {
      uint8_t must = line.vertical ? VerticalLine[line.kind] : ((HorizontalLine[line.kind] >> y) & 1 ? 0xFF : 0x00);
      if (Row(font, line.code, y) != must) whole = false;
    }
    if (!whole)
      broken.push_back(Name(line.code) + ": must be " + LineKind[line.kind] + " straight across the cell and nothing else");
  }
}

}  // namespace

std::vector<std::string> CheckFontRules(const std::array<uint8_t, 4096>& font) {
  std::vector<std::string> broken;
  CheckBlanks(font, broken);
  CheckFixedGlyphs(font, broken);
  CheckExtents(font, broken);
  CheckMarkShapes(font, broken);
  CheckLetterWidth(font, broken);
  CheckShadesAndBlocks(font, broken);
  CheckBoxDrawing(font, broken);
  return broken;
}
