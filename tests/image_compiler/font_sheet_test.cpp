// The screen font's glyph sheet: reading it, and the rules of its face.
//
// The sheet is images/art/screen_font.txt, found through the environment variable SCREEN_FONT_SHEET,
// else the macro SCREEN_FONT_SHEET given at compile time, else that path from the current directory.
#include "tools/image_compiler/font_rules.h"
#include "tools/image_compiler/font_sheet.h"
#include "tests/image_compiler/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace {

using Font = std::array<uint8_t, 4096>;

std::string SheetPath() {
  if (const char* path = std::getenv("SCREEN_FONT_SHEET")) return path;
#ifdef SCREEN_FONT_SHEET
  return SCREEN_FONT_SHEET;
#else
  return "images/art/screen_font.txt";
#endif
}

std::vector<std::string> SheetLines() {
  std::ifstream in(SheetPath());
  EXPECT_TRUE(in) << "cannot open " << SheetPath();
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Index (from 0) of the line that begins with text.
size_t LineOf(const std::vector<std::string>& lines, const std::string& text) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].compare(0, text.size(), text) == 0 &&
        (lines[i].size() == text.size() || lines[i][text.size()] == ' '))
      return i;
  ADD_FAILURE() << "no line begins with " << text;
  return 0;
}

std::string WriteSheet(const std::vector<std::string>& lines, const std::string& path) {
  std::ofstream out(path);
  for (const std::string& line : lines) out << line << '\n';
  return path;
}

std::string Joined(const std::vector<std::string>& messages) {
  std::string text;
  for (const std::string& message : messages) text += "  " + message + "\n";
  return text;
}

const Font& CommittedFont() {
  static const Font font = ReadFontSheet(SheetPath());
  return font;
}

// ---- reading ----

TEST(FontSheet, CommittedSheetReadsWithEveryGlyphInPlace) {
  Font font;
  ASSERT_NO_THROW(font = ReadFontSheet(SheetPath()));
  // Glyph k at 16k, top scan line first, bit 7 the leftmost pixel: the last scan line of the top of
  // the single-line corner is its stroke down the middle, and the underscore's line is scan line 12.
  EXPECT_EQ(font[16 * 218 + 15], 0x18);
  EXPECT_EQ(font[16 * 95 + 12], 0xFF);
  EXPECT_EQ(font[16 * 36 + 5], 0x61);  // ".##....#": the rightmost pixel is bit 0
}

TEST(FontSheet, PixelsLandOnTheirBits) {
  std::vector<std::string> lines = SheetLines();
  size_t header = LineOf(lines, "code 200 0xC8");
  lines[header + 1] = "#.......";
  lines[header + 2] = ".......#";
  lines[header + 16] = "##..#..#";
  ScratchFolder folder;
  Font font = ReadFontSheet(WriteSheet(lines, folder.File("bits.txt")));
  EXPECT_EQ(font[16 * 200 + 0], 0x80);
  EXPECT_EQ(font[16 * 200 + 1], 0x01);
  EXPECT_EQ(font[16 * 200 + 15], 0xC9);
}

TEST(FontSheet, CommentsBlankLinesAndTrailingSpaceAreIgnored) {
  std::vector<std::string> lines = SheetLines();
  size_t header = LineOf(lines, "code 65 0x41");
  lines.insert(lines.begin() + header + 3, "; a note in the middle of A");
  lines.insert(lines.begin() + header + 3, "");
  lines[header + 1] += "  \r";
  ScratchFolder folder;
  EXPECT_EQ(ReadFontSheet(WriteSheet(lines, folder.File("comments.txt"))), CommittedFont());
}

struct BadSheet {
  const char* name;
  std::function<void(std::vector<std::string>&)> edit;
  std::string header;  // the edit is made at this glyph's header line...
  int offset;          // ...plus this many lines, and the error must name that line
  const char* words;   // and say this
};

TEST(FontSheet, RefusesABrokenSheetNamingTheLine) {
  const BadSheet cases[] = {
      {"scan line too short", [](auto& l) { l[LineOf(l, "code 66 0x42") + 4] = "##...##"; }, "code 66 0x42", 4,
       "scan line 3 of code 66 0x42 must be 8 characters"},
      {"stray character", [](auto& l) { l[LineOf(l, "code 66 0x42") + 2] = "##..x.##"; }, "code 66 0x42", 2,
       "scan line 1 of code 66 0x42"},
      {"glyph one scan line short", [](auto& l) { l.erase(l.begin() + LineOf(l, "code 66 0x42") + 16); },
       "code 66 0x42", 17, "code 66 0x42 has only 15 of its 16 scan lines"},
      {"glyph one scan line long",
       [](auto& l) { l.insert(l.begin() + LineOf(l, "code 66 0x42") + 16, "........"); }, "code 66 0x42", 17,
       "already has its 16 scan lines"},
      {"code out of order", [](auto& l) { l[LineOf(l, "code 66 0x42")] = "code 67 0x43 C"; }, "code 66 0x42", 0,
       "expected the glyph \"code 66 0x42\" next, found code 67"},
      {"hexadecimal disagrees", [](auto& l) { l[LineOf(l, "code 66 0x42")] = "code 66 0x24 B"; }, "code 66 0x42", 0,
       "not the same code"},
      {"header without hexadecimal", [](auto& l) { l[LineOf(l, "code 66 0x42")] = "code 66 B"; }, "code 66 0x42", 0,
       "hexadecimal"},
      {"glyph after 255",
       [](auto& l) { l.push_back("code 256 0x100"); },
       "", 0, "codes 0-255 only"},
  };
  ScratchFolder folder;
  for (const BadSheet& bad : cases) {
    std::vector<std::string> lines = SheetLines();
    int lineNumber = bad.header.empty() ? -1 : (int)LineOf(lines, bad.header) + bad.offset + 1;
    bad.edit(lines);
    if (lineNumber < 0) lineNumber = (int)lines.size();
    std::string path = WriteSheet(lines, folder.File("bad.txt"));
    try {
      ReadFontSheet(path);
      ADD_FAILURE() << bad.name << ": the sheet was accepted";
    } catch (const std::runtime_error& error) {
      std::string message = error.what();
      EXPECT_NE(message.find(path + ":" + std::to_string(lineNumber) + ":"), std::string::npos)
          << bad.name << ": " << message;
      EXPECT_NE(message.find(bad.words), std::string::npos) << bad.name << ": " << message;
    }
  }
}

TEST(FontSheet, RefusesASheetThatEndsEarly) {
  std::vector<std::string> lines = SheetLines();
  lines.resize(LineOf(lines, "code 250 0xFA") + 5);
  ScratchFolder folder;
  try {
    ReadFontSheet(WriteSheet(lines, folder.File("short.txt")));
    ADD_FAILURE() << "a sheet ending in code 250 was accepted";
  } catch (const std::runtime_error& error) {
    std::string message = error.what();
    EXPECT_NE(message.find("code 250 0xFA has only 4 of its 16 scan lines"), std::string::npos) << message;
    EXPECT_NE(message.find("codes 251-255 are missing"), std::string::npos) << message;
  }
  EXPECT_THROW(ReadFontSheet(folder.File("no-such-sheet.txt")), std::runtime_error);
}

// ---- rules ----

TEST(FontRules, CommittedSheetKeepsEveryRule) {
  std::vector<std::string> broken = CheckFontRules(CommittedFont());
  EXPECT_TRUE(broken.empty()) << "broken rules:\n" << Joined(broken);
}

void SetRow(Font& font, int code, int line, uint8_t bits) { font[16 * code + line] = bits; }

// Moves a glyph's scan lines by dy (up when negative), dropping what leaves the cell.
void Shift(Font& font, int code, int dy) {
  Font copy = font;
  for (int line = 0; line < 16; ++line) {
    int from = line - dy;
    SetRow(font, code, line, from >= 0 && from < 16 ? copy[16 * code + from] : 0);
  }
}

struct Break {
  const char* name;
  std::function<void(Font&)> edit;
  std::vector<std::string> words;  // one message must contain all of these
};

TEST(FontRules, CatchesEachBrokenRule) {
  const Break cases[] = {
      {"a fixed glyph changed", [](Font& f) { SetRow(f, '$', 4, 0x67); }, {"code 36 '$'", "fixed glyph", "4 (67, must be 63)"}},
      {"the face's a redrawn", [](Font& f) { SetRow(f, 'a', 6, 0x7B); }, {"code 97 'a'", "fixed glyph"}},
      {"the space not blank", [](Font& f) { SetRow(f, 32, 11, 0x10); }, {"code 32 (20h)", "must be blank"}},
      {"code 255 not blank", [](Font& f) { SetRow(f, 255, 0, 0x80); }, {"code 255 (FFh)", "must be blank"}},
      {"a glyph left empty",
       [](Font& f) {
         for (int line = 0; line < 16; ++line) SetRow(f, 14, line, 0);
       },
       {"code 14 (0Eh)", "is empty"}},
      {"a lower-case letter off the x-height", [](Font& f) { Shift(f, 'e', -1); },
       {"code 101 'e'", "x-height", "scan line 6 to 11", "5-10"}},
      {"an ascender too short", [](Font& f) { SetRow(f, 'd', 2, 0); }, {"code 100 'd'", "from scan line 2", "3-11"}},
      {"a descender too short", [](Font& f) { SetRow(f, 'p', 14, 0); }, {"code 112 'p'", "descending to scan line 14"}},
      {"a capital rising too high", [](Font& f) { SetRow(f, 'N', 3, 0x18); }, {"code 78 'N'", "scan line 4"}},
      {"a capital off the baseline", [](Font& f) { SetRow(f, 'C', 12, 0x18); }, {"code 67 'C'", "to 11"}},
      {"a digit starting low", [](Font& f) { Shift(f, '8', 1); }, {"code 56 '8'", "digit", "4-12"}},
      {"L with a wider foot", [](Font& f) { SetRow(f, 'L', 12, 0x03); }, {"code 76 'L'", "one-pixel foot", "2 pixels"}},
      {"Z without its tail", [](Font& f) { SetRow(f, 'Z', 12, 0x01); }, {"code 90 'Z'", "two-pixel tail"}},
      {"the dash moved", [](Font& f) { Shift(f, '-', 1); }, {"code 45 '-'", "scan line 6"}},
      {"the backslash thinned", [](Font& f) { SetRow(f, '\\', 6, 0x18); }, {"code 92 '\\'", "three pixels"}},
      {"the bar unbroken", [](Font& f) { SetRow(f, '|', 6, 0x18); }, {"code 124 '|'", "broken on scan line 6"}},
      {"the exclamation's dot squared",
       [](Font& f) {
         for (int line = 9; line <= 11; ++line) SetRow(f, '!', line, 0x3C);
       },
       {"code 33 '!'", "diamond"}},
      {"a wide angle bracket", [](Font& f) { SetRow(f, '<', 6, 0xC0); }, {"code 60 '<'", "thin"}},
      {"a comma descending", [](Font& f) { SetRow(f, ',', 12, 0x10); }, {"code 44 ','", "8 to 11"}},
      {"a shade too dark", [](Font& f) { SetRow(f, 176, 0, 0xFF); }, {"code 176 (B0h)", "a quarter"}},
      {"a half block short", [](Font& f) { SetRow(f, 221, 15, 0xE0); }, {"code 221 (DDh)", "left half block"}},
      {"a corner off the middle", [](Font& f) { Shift(f, 218, 1); },
       {"code 218 (DAh)", "right edge", "a single line (scan lines 7)", "scan lines 8"}},
      {"a double line off its place",
       [](Font& f) {
         for (int line = 0; line < 16; ++line) f[16 * 186 + line] >>= 1;
       },
       {"code 186 (BAh)", "top edge", "a double line (columns 1 2 5 6)"}},
      {"a lower-case set gone narrow",
       [](Font& f) {
         for (int code = 'a'; code <= 'z'; ++code)
           for (int line = 0; line < 16; ++line) f[16 * code + line] &= 0x7F;
       },
       {"a-z", "all eight pixel columns"}},
  };
  for (const Break& broken : cases) {
    Font font = CommittedFont();
    broken.edit(font);
    std::vector<std::string> messages = CheckFontRules(font);
    bool found = false;
    for (const std::string& message : messages) {
      bool all = true;
      for (const std::string& word : broken.words) all = all && message.find(word) != std::string::npos;
      found = found || all;
    }
    EXPECT_TRUE(found) << broken.name << ": no message says it; messages:\n" << Joined(messages);
  }
}

}  // namespace
