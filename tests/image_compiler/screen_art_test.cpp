// The image compiler's pictures: reading the picture files, the crunch rule, and the checks that
// tell the artist what a picture breaks.
//
// The pictures are read from images/art/, found through the environment variable PICTURE_DIR, else
// the macro PICTURE_DIR given at compile time, else that path from the current directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "images/unpack_screen_image.h"
#include "pc/machine.h"
#include "tests/support/machine_run.h"
#include "tools/image_compiler/screen_art.h"
#include "tests/image_compiler/scratch_folder.h"
#include "tests/support/read_file.h"

namespace {

const std::string Phone = "+46-8-5550199";

std::string PictureDir() {
  if (const char* dir = std::getenv("PICTURE_DIR")) return dir;
#ifdef PICTURE_DIR
  return PICTURE_DIR;
#else
  return "images/art";
#endif
}

// A picture file of the given rows; colours given as "RR|..." lines, or every visible cell in 7.
std::string PictureFile(const std::vector<std::string>& rows, const std::vector<std::string>& colours = {},
                        const std::string& opening = "f") {
  std::string text = "opening colour: " + opening + "\n[characters]\n";
  char number[24];
  for (size_t i = 0; i < rows.size(); ++i) {
    std::snprintf(number, sizeof number, "%2zu|", i + 1);
    text += number + rows[i] + "\n";
  }
  text += "[colours]\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    std::snprintf(number, sizeof number, "%2zu", i + 1);
    text += std::string(number) + (colours.empty() ? "=7" : "|" + colours[i]) + "\n";
  }
  return text;
}

ScreenArt Parse(const std::string& text, std::vector<std::string>& problems) {
  return ParseScreenArt("test.txt", text, problems);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool AnyContains(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

// ---- the crunch rule ---------------------------------------------------------------------------------

struct CrunchCase {
  const char* name;
  std::vector<std::string> rows, colours;
  std::vector<uint8_t> body;  // the stream after the opening 15, 16
};

TEST(CrunchRule, GivesOneStreamForEachPicture) {
  const std::string many(300, ' ');
  const CrunchCase cases[] = {
      {"a blank row is a NextRow alone", {"", "x"}, {"", "7"}, {24, 7, 'x', 24}},
      {"trailing blanks are never written", {"x   "}, {"7"}, {7, 'x', 24}},
      {"one and two blanks are literals", {"x y  z"}, {"7 7  7"}, {7, 'x', ' ', 'y', ' ', ' ', 'z', 24}},
      {"three blanks are a SpaceRun", {"   x"}, {"   7"}, {25, 2, 7, 'x', 24}},
      {"three equal cells are literals", {"$$$"}, {"fff"}, {'$', '$', '$', 24}},
      {"four equal cells are a CharRun", {"$$$$"}, {"ffff"}, {26, 3, '$', 24}},
      {"a colour change splits a run", {"$$$$$"}, {"ff77f"}, {'$', '$', 7, '$', '$', 15, '$', 24}},
      {"blanks keep the colour that stands", {"a   b"}, {"7   7"}, {7, 'a', 25, 2, 'b', 24}},
      {"the colour carries across rows", {"a", "b", "c"}, {"7", "7", "e"}, {7, 'a', 24, 'b', 24, 14, 'c', 24}},
      {"the opening colour needs no code", {"w"}, {"f"}, {'w', 24}},
      {"control characters are always CharRuns", {"☺☻☻"}, {"fff"}, {26, 0, 1, 26, 1, 2, 24}},
      {"a run past 256 cells is cut from its start", {"x" + many + "y"}, {"7" + many + "7"},
       {7, 'x', 25, 255, 25, 43, 'y', 24}},
      {"what a cut leaves follows the rule", {std::string(257, '$')}, {std::string(257, 'f')}, {26, 255, '$', '$', 24}},
  };
  for (const CrunchCase& test : cases) {
    std::vector<std::string> problems;
    ScreenArt art = Parse(PictureFile(test.rows, test.colours), problems);
    ASSERT_TRUE(problems.empty()) << test.name << ": " << Joined(problems);
    std::vector<uint8_t> expected = {15, 16};
    expected.insert(expected.end(), test.body.begin(), test.body.end());
    EXPECT_EQ(CrunchScreenArt(art), expected) << test.name;
  }
}

// The program's own decoder puts back every cell of the art, in its colour, on a black background.
TEST(CrunchRule, UnpacksToTheArtWithTheProgramsDecoder) {
  const std::vector<std::string> rows = {
      "",
      "  ,d$$$$$$b,   ___     x",
      "$$$$    $$$$  ☺☺☻  ─────────",
      "",
      std::string(79, '$'),
  };
  const std::vector<std::string> colours = {
      "",
      "  77ffffdd77   777     e",
      "fff5    5fff  fff  777777777",
      "",
      std::string(40, 'f') + std::string(39, 'd'),
  };
  std::vector<std::string> problems;
  ScreenArt art = Parse(PictureFile(rows, colours, "3"), problems);
  ASSERT_TRUE(problems.empty()) << Joined(problems);
  std::vector<uint8_t> stream = CrunchScreenArt(art);

  VirtualPc machine(OptionsFor(Adapter::Vga));
  RunAsProgram(machine, [&] {
    FillWords(0xB800, 0, 0x072E, 80 * 25);
    UnpackScreenImage(stream.data(), ScreenRegion{0xB800, 0, 8000}, uint16_t(stream.size()));
    EndProcess(0);
  });
  for (size_t row = 0; row < art.rows.size(); ++row) {
    for (size_t column = 0; column < 80; ++column) {
      uint16_t word = machine.MemoryWord(0xB800, uint16_t(row * 160 + column * 2));
      if (column < art.rows[row].size()) {
        const ArtCell& cell = art.rows[row][column];
        EXPECT_EQ(uint8_t(word), cell.character) << "row " << row + 1 << " column " << column + 1;
        if (cell.character != ' ') {
          EXPECT_EQ(word >> 8, cell.colour) << "row " << row + 1 << " column " << column + 1;
        }
      } else {
        EXPECT_EQ(word, 0x072E) << "nothing written after the art: row " << row + 1 << " column " << column + 1;
      }
    }
  }
}

// ---- reading the files -------------------------------------------------------------------------------

struct FileCase {
  const char* name;
  std::string text;
  const char* message;
};

TEST(PictureFile, NamesWhatIsWrongAndWhere) {
  const FileCase cases[] = {
      {"a colour missing", PictureFile({"ab"}, {"7"}), "test.txt: row 1, column 2: no colour under 'b'"},
      {"a colour under a blank", PictureFile({"a b"}, {"777"}), "test.txt: row 1, column 2: colour 7 under a blank cell"},
      {"not a colour", PictureFile({"ab"}, {"7g"}), "test.txt: row 1, column 2: 'g' in the colour layer"},
      {"a tab", PictureFile({"a\tb"}), "test.txt: row 1, column 2: a tab"},
      {"a character outside code page 437", PictureFile({"a€"}), "test.txt: row 1, column 2: a character that code page 437 does not have"},
      {"rows out of order", "opening colour: 7\n[characters]\n 1|a\n 3|b\n[colours]\n 1=7\n 2=7\n", "test.txt: line 4: row 3 where row 2 comes next"},
      {"colour rows missing", "opening colour: 7\n[characters]\n 1|a\n 2|b\n[colours]\n 1=7\n", "the colour layer has 1 rows, the character layer 2"},
      {"no opening colour", "[characters]\n 1|a\n[colours]\n 1=7\n", "test.txt: no \"opening colour: X\" line"},
      {"a stray line", "opening colour: 7\nhello\n[characters]\n 1|a\n[colours]\n 1=7\n", "test.txt: line 2: expected"},
  };
  for (const FileCase& test : cases) {
    std::vector<std::string> problems;
    Parse(test.text, problems);
    EXPECT_TRUE(AnyContains(problems, test.message)) << test.name << " gave:\n" << Joined(problems);
  }
}

TEST(PictureFile, PlaceholderTakesTheNumberOnce) {
  const struct {
    std::vector<std::string> rows;
    const char* message;  // nullptr: fills in
  } cases[] = {
      {{"dial {board-phone} now"}, nullptr},
      {{"dial now"}, "the placeholder {board-phone} stands 0 times in the picture, must stand once"},
      {{"{board-phone}", "{board-phone}"}, "stands 2 times"},
  };
  for (const auto& test : cases) {
    std::vector<std::string> problems;
    ScreenArt art = Parse(PictureFile(test.rows), problems);
    FillPlaceholder(art, "{board-phone}", Phone, problems);
    if (!test.message) {
      EXPECT_TRUE(problems.empty()) << Joined(problems);
      std::string row;
      for (const ArtCell& cell : art.rows[0]) row += char(cell.character);
      EXPECT_EQ(row, "dial " + Phone + " now");
    } else {
      EXPECT_TRUE(AnyContains(problems, test.message)) << Joined(problems);
    }
  }
}

// ---- the pictures' rules -------------------------------------------------------------------------------

ScreenArt ReadPicture(const std::string& file) {
  std::vector<std::string> problems;
  ScreenArt art = ReadScreenArt(PictureDir() + "/" + file, problems);
  EXPECT_TRUE(problems.empty()) << Joined(problems);
  return art;
}

void Put(ScreenArt& art, int row, int column, uint8_t character, uint8_t colour) {
  std::vector<ArtCell>& cells = art.rows[size_t(row - 1)];
  if (cells.size() < size_t(column)) cells.resize(size_t(column));
  cells[size_t(column - 1)] = ArtCell{character, colour};
  while (!cells.empty() && cells.back().character == ' ') cells.pop_back();
}

// Every cell of rows first..last that holds character from holds to, in its own colour.
void Replace(ScreenArt& art, int first, int last, uint8_t from, uint8_t to) {
  for (int row = first; row <= last; ++row) {
    std::vector<ArtCell>& cells = art.rows[size_t(row - 1)];
    for (ArtCell& cell : cells)
      if (cell.character == from) cell.character = to;
    while (!cells.empty() && cells.back().character == ' ') cells.pop_back();
  }
}

// Every visible cell of rows first..last in colour from takes colour to.
void Recolour(ScreenArt& art, int first, int last, uint8_t from, uint8_t to) {
  for (int row = first; row <= last; ++row)
    for (ArtCell& cell : art.rows[size_t(row - 1)])
      if (cell.character != ' ' && cell.colour == from) cell.colour = to;
}

std::vector<std::string> CheckTitle(const ScreenArt& art) { return CheckTitleImage(art.name, CrunchScreenArt(art)); }

std::vector<std::string> CheckInfo(ScreenArt art) {
  std::vector<std::string> problems;
  FillPlaceholder(art, "{board-phone}", Phone, problems);
  EXPECT_TRUE(problems.empty()) << Joined(problems);
  return CheckInfoImage(art.name, CrunchScreenArt(art), Phone);
}

TEST(PictureRules, TheBoardsPicturesKeepThemAll) {
  EXPECT_EQ(Joined(CheckTitle(ReadPicture("title_image.txt"))), "");
  EXPECT_EQ(Joined(CheckInfo(ReadPicture("info_image.txt"))), "");
}

struct RuleCase {
  const char* name;
  std::function<void(ScreenArt&)> change;
  const char* message;
};

TEST(PictureRules, TitleSaysWhatABrokenPictureBreaks) {
  const RuleCase cases[] = {
      {"a cell right of column 74", [](ScreenArt& a) { Put(a, 12, 76, '.', 7); }, "row 12, column 76: written; no cell right of column 74"},
      {"a cell more", [](ScreenArt& a) { Put(a, 12, 76, '.', 7); }, "crunched length is 1070 bytes, must be 1067 (3 too many)"},
      {"a cell less", [](ScreenArt& a) { Put(a, 4, 73, ' ', 0); }, "crunched length is 1064 bytes, must be 1067 (3 too few)"},
      {"a row written below the heart", [](ScreenArt& a) { Put(a, 23, 30, '.', 7); }, "row 23, columns 1-30: written; the picture writes rows 2-22 only"},
      {"a foreign character", [](ScreenArt& a) { Put(a, 12, 62, '#', 7); }, "'#' is not one of the logo's characters"},
      {"a second superscript", [](ScreenArt& a) { Put(a, 12, 62, 253, 7); }, "'²' (253) stands 2 times, must stand once"},
      {"a highlight in the wrong row", [](ScreenArt& a) { Put(a, 7, 6, '$', 14); }, "row 7, column 6: yellow (14) highlight outside rows 6, 16 and 17"},
      {"dark grey outside the tag", [](ScreenArt& a) { Put(a, 4, 70, '.', 8); }, "dark grey (8) is only for the artist's tag"},
      {"a tag in capitals", [](ScreenArt& a) { Put(a, 18, 57, 'Z', 8); }, "row 18, columns 57-59 must hold the artist's tag alone"},
      {"red outside the heart", [](ScreenArt& a) { Put(a, 4, 70, '.', 12); }, "light red (12) outside the heart"},
      {"a dollar beside the heart", [](ScreenArt& a) { Put(a, 20, 36, '$', 7); }, "beside the heart stand only stray strokes"},
      {"a stroke no longer used", [](ScreenArt& a) {
         for (auto& row : a.rows)
           for (auto& cell : row)
             if (cell.character == ';') cell.character = '.';
       }, "the strokes ';' are never used"},
      {"the logo short of column 74", [](ScreenArt& a) {
         for (auto& row : a.rows) if (row.size() >= 74) row.resize(73);
       }, "the logo shows from column 6 to column 73, must show from column 6 to column 74"},
      {"the heart's tip a column to the right", [](ScreenArt& a) { a.rows[21].insert(a.rows[21].begin(), ArtCell{}); },
       "row 22, columns 26-29: the closing codes write '└┴┘`' here; they must write it at row 22, columns 25-28"},
      {"a colour not of the logo", [](ScreenArt& a) { Put(a, 4, 10, '$', 2); }, "row 4, column 10: green (2) is not one of the logo's colours"},
      {"a grey cell in the heart", [](ScreenArt& a) { Put(a, 19, 23, '$', 7); },
       "row 19, column 23: light grey (7) in the heart; it is drawn in light red (12) and red (4)"},
      {"the heart without red", [](ScreenArt& a) { Recolour(a, 19, 22, 4, 12); },
       "the heart (rows 19-22, columns 22-30) is drawn in '$' in light red (12), with red (4)"},
      {"nothing beside the heart", [](ScreenArt& a) {
         for (int row = 19; row <= 22; ++row)
           for (int column = 1; column <= 80; ++column)
             if (column < 22 || column > 30) Put(a, row, column, ' ', 0);
       }, "0 stray strokes beside the heart, must be a few (1-12)"},
      {"the letters' bodies not white", [](ScreenArt& a) { Recolour(a, 2, 18, 15, 7); }, "'$' are white (15); the letters' bodies are white"},
      {"a corner never used", [](ScreenArt& a) { Replace(a, 1, 23, 218, '.'); }, "'┌' (218) is never used"},
      {"no superscript", [](ScreenArt& a) { Replace(a, 1, 23, 253, '.'); }, "'²' (253) stands 0 times, must stand once"},
      {"no magenta in the logo", [](ScreenArt& a) { Recolour(a, 2, 18, 5, 13); }, "magenta (5) is not used in the logo"},
      {"no cyan highlight", [](ScreenArt& a) { Recolour(a, 2, 18, 3, 14); }, "no cyan (3) highlight in the logo"},
      {"a highlight row without one", [](ScreenArt& a) { Recolour(a, 6, 6, 14, 15); }, "row 6: no yellow (14) or cyan (3) highlight"},
      {"too many highlights", [](ScreenArt& a) { Recolour(a, 17, 17, 13, 3); }, "highlight cells in yellow and cyan, must be a few (at most 12)"},
      {"the logo not half dollars", [](ScreenArt& a) { Replace(a, 2, 18, '$', 'b'); }, "% of the visible cells ("},
      {"another opening colour", [](ScreenArt& a) { a.openingColour = 7; }, "must open with 15 16 24 25 44 7 95 24 25 17 95"},
      {"a row past column 80", [](ScreenArt& a) { Put(a, 12, 85, '.', 7); }, "row 12: runs on past column 80"},
      {"a row more", [](ScreenArt& a) { a.rows.emplace_back(); },
       "24 NextRows, must be 23 (rows in the character layer: 23)"},
  };
  for (const RuleCase& test : cases) {
    ScreenArt art = ReadPicture("title_image.txt");
    test.change(art);
    std::vector<std::string> problems = CheckTitle(art);
    EXPECT_TRUE(AnyContains(problems, test.message)) << test.name << " gave:\n" << Joined(problems);
    for (const std::string& problem : problems) EXPECT_EQ(problem.rfind(art.name + ": ", 0), 0u) << problem;
  }
}

// What no picture file gives but a stream handed to the checks can: codes that the crunch rule never
// writes after the opening, and a stream cut short.
TEST(PictureRules, RefuseWhatTheCrunchRuleNeverWrites) {
  using Stream = std::vector<uint8_t>;
  const struct {
    const char* name;
    std::function<void(Stream&)> change;
    const char* message;
  } cases[] = {
      {"a run cut short", [](Stream& s) { s.insert(s.end(), {26, 3}); }, "the stream ends inside the operands of a run"},
      {"a blink", [](Stream& s) { s.push_back(27); }, "ToggleBlink (27) at byte 1068; nothing in the picture blinks"},
      {"an unused code", [](Stream& s) { s.push_back(28); }, "code 28 at byte 1068; codes 28-31 have no place in the picture"},
      {"a second background", [](Stream& s) { s.push_back(17); },
       "SetBackground 17 at byte 1068; the background is set once, to black (16), as the 2nd byte"},
      {"no background", [](Stream& s) { s.erase(s.begin() + 1); }, "no SetBackground; the 2nd byte must set the background to black (16)"},
      {"one byte", [](Stream& s) { s.resize(1); }, "too short to open with 15 16 24 25 44 7 95 24 25 17 95"},
      {"one byte, closing", [](Stream& s) { s.resize(1); }, "too short to close with 12 192 193 217 4 96 24 24"},
  };
  const ScreenArt art = ReadPicture("title_image.txt");
  for (const auto& test : cases) {
    Stream stream = CrunchScreenArt(art);
    test.change(stream);
    std::vector<std::string> problems = CheckTitleImage(art.name, stream);
    EXPECT_TRUE(AnyContains(problems, test.message)) << test.name << " gave:\n" << Joined(problems);
  }
}

TEST(PictureRules, InfoSaysWhatABrokenPictureBreaks) {
  const RuleCase cases[] = {
      {"a blank row written", [](ScreenArt& a) { Put(a, 21, 40, '.', 3); }, "row 21, columns 1-40: written; rows 13, 21, 25, 29, 34 and 37 stay blank"},
      {"a cell in column 80", [](ScreenArt& a) { Put(a, 20, 80, '.', 3); }, "row 20, column 80: written; no cell right of column 79"},
      {"a capital in the text", [](ScreenArt& a) {
         for (auto& cell : a.rows[18]) if (cell.character == 'k') { cell.character = 'K'; break; }
       }, "'K'; the text is lower-case letters, digits and punctuation"},
      {"text off centre", [](ScreenArt& a) { a.rows[27].insert(a.rows[27].begin(), 3, ArtCell{}); }, "row 28: the text is not centred"},
      {"spacing lost", [](ScreenArt& a) {
         auto& row = a.rows[14];
         for (size_t i = 0; i + 1 < row.size(); ++i) if (row[i].character == 'p') { row.erase(row.begin() + long(i) + 1); break; }
       }, "row 15: must read \"plimt world headquarters\" letter-spaced"},
      {"a heading misspelt", [](ScreenArt& a) {
         for (auto& cell : a.rows[21]) if (cell.character == 'u') { cell.character = 'o'; break; }
       }, "row 22: the heading between the '+' reads"},
      {"a list without its separators", [](ScreenArt& a) {
         for (auto& cell : a.rows[18]) if (cell.character == '#') cell.character = '-';
       }, "row 19: must be a list of names separated by \" # \""},
      {"a second vertical line", [](ScreenArt& a) { Put(a, 12, 30, 179, 3); }, "'│' (179) stands 2 times"},
      {"a face out of place", [](ScreenArt& a) { Put(a, 40, 3, 1, 15); }, "row 40, column 3: the faces stand in rows 41-42"},
      {"a red cell outside the tag", [](ScreenArt& a) { Put(a, 12, 60, '.', 4); }, "red (4) is only for the artist's tag"},
      {"the closing \\/ a column to the left", [](ScreenArt& a) { a.rows[44].erase(a.rows[44].begin()); },
       "row 45, columns 74-75: the closing codes write '\\/' here; they must write it at row 45, columns 75-76"},
      {"a cell more", [](ScreenArt& a) { Put(a, 40, 3, '.', 3); }, "crunched length is 1858 bytes, must be 1853 (5 too many)"},
      {"a colour not of the info screen", [](ScreenArt& a) { Put(a, 15, 18, 'p', 2); },
       "row 15, column 18: green (2) is not one of the info screen's colours"},
      {"a control character", [](ScreenArt& a) { Put(a, 12, 10, 3, 3); }, "row 12, column 10: character 3; of codes 0-31 only the faces 1 and 2"},
      {"a vertical line below the banner", [](ScreenArt& a) { Put(a, 40, 2, 179, 15); },
       "row 40, column 2: '│' (179) belongs in the upper banner, rows 4-12"},
      {"a line character outside the rules", [](ScreenArt& a) { Put(a, 12, 30, 196, 3); }, "row 12, column 30: '─' (196) belongs in the rules only"},
      {"a rule in cyan", [](ScreenArt& a) { Recolour(a, 14, 14, 7, 3); }, "row 14, column 6: rules and headings are light grey (7)"},
      {"a foreign character in a rule", [](ScreenArt& a) { Put(a, 14, 6, '=', 7); }, "row 14, column 6: '=' in a rule, which is drawn in '─' and '-'"},
      {"a rule that does not thin out", [](ScreenArt& a) { Replace(a, 14, 14, '-', 196); }, "row 14: the rule must thin out toward both ends"},
      {"a rule without its heading's '+'", [](ScreenArt& a) { Replace(a, 14, 14, '+', 196); },
       "row 14: must be a rule with \"headquarters\" between two '+' at its centre"},
      {"a heading off centre", [](ScreenArt& a) { a.rows[21].insert(a.rows[21].begin(), 4, ArtCell{}); },
       "row 22: the heading with its '+' is not centred on the 80 columns"},
      {"a line of text missing", [](ScreenArt& a) { a.rows[30].clear(); }, "row 31: a line of text belongs here"},
      {"text in light cyan", [](ScreenArt& a) { Recolour(a, 31, 31, 3, 11); }, "the text is cyan (3)"},
      {"text behind a single blank", [](ScreenArt& a) { a.rows[30].erase(a.rows[30].begin(), a.rows[30].begin() + 23); },
       "row 31: the blanks in front of the text must be a SpaceRun"},
      {"no european headquarters", [](ScreenArt& a) { Replace(a, 18, 18, 'e', 'a'); },
       "row 18: must name the group of which the board is european headquarters"},
      {"no development team", [](ScreenArt& a) { Replace(a, 28, 28, 'v', 'w'); }, "row 28: must name a development team"},
      {"no modem speed", [](ScreenArt& a) { Put(a, 33, 54, 'k', 3); },
       "row 33: must give the telephone number +46-8-5550199 and the modem speed in bps"},
      {"digits in the slogan", [](ScreenArt& a) { Put(a, 36, 21, '9', 3); }, "row 36: the slogan gives the year in words, without digits"},
      {"a foreign character in the banner", [](ScreenArt& a) { Put(a, 7, 60, '#', 3); },
       "'#' in the upper banner, which is drawn with _ ( ) / \\ | │ and dotted with , . : ; `"},
      {"a banner stroke in grey", [](ScreenArt& a) { Put(a, 5, 2, '_', 7); }, "row 5, column 2: the banner's strokes are cyan, light cyan or white"},
      {"the texture in cyan", [](ScreenArt& a) { Put(a, 6, 6, ';', 3); }, "row 6, column 6: the dotted texture is blue (1)"},
      {"the upper tag in cyan", [](ScreenArt& a) { Put(a, 11, 68, 't', 3); }, "row 11, columns 68-71 must hold the artist's tag, in red (4); they hold \"trx!\""},
      {"the upper tag short", [](ScreenArt& a) { Put(a, 11, 71, ' ', 0); },
       "row 11, columns 68-71 must hold the artist's tag, in red (4); they hold \"trx \""},
      {"a banner stroke never used", [](ScreenArt& a) { Replace(a, 4, 12, '|', '/'); }, "the upper banner never uses '|'"},
      {"a texture dot never used", [](ScreenArt& a) { Replace(a, 4, 12, '`', '.'); }, "the upper banner's texture never uses '`'"},
      {"a face in cyan", [](ScreenArt& a) { Put(a, 41, 3, 2, 3); }, "row 41, column 3: the faces are white (15)"},
      {"a wave out of its row", [](ScreenArt& a) { Put(a, 44, 12, '~', 15); }, "row 44, column 12: '~' stands in row 43"},
      {"a wave in cyan", [](ScreenArt& a) { Put(a, 43, 1, '~', 3); }, "row 43, column 1: the '~' are white (15)"},
      {"the lower banner in blue", [](ScreenArt& a) { Put(a, 39, 25, '_', 1); },
       "row 39, column 25: the lower banner is white, cyan, light cyan or light grey"},
      {"one kind of face", [](ScreenArt& a) { Replace(a, 41, 42, 2, 1); }, "rows 41-42 must hold a cluster of the faces ☺ (1) and ☻ (2)"},
      {"a face away from the waves", [](ScreenArt& a) { Put(a, 41, 50, 1, 15); },
       "the faces stand at the banner's left, over the row of '~' (row 43)"},
      {"the group's tag in cyan", [](ScreenArt& a) { Put(a, 44, 4, 'p', 3); },
       "row 44, columns 4-8 must hold the group's tag alone, in white (15)"},
      {"the lower artist's tag not alone", [](ScreenArt& a) { Put(a, 44, 54, 'x', 3); }, "row 44, columns 55-58 must hold the artist's tag alone"},
  };
  for (const RuleCase& test : cases) {
    ScreenArt art = ReadPicture("info_image.txt");
    test.change(art);
    std::vector<std::string> problems = CheckInfo(art);
    EXPECT_TRUE(AnyContains(problems, test.message)) << test.name << " gave:\n" << Joined(problems);
  }
}

// ---- the tool ----------------------------------------------------------------------------------------

#ifdef IMAGE_COMPILER
int RunTool(const std::string& title, const std::string& info, const std::string& phone, const std::string& out,
            std::string& errors) {
  std::string errorsFile = out + ".errors";
  std::string command = std::string(IMAGE_COMPILER) + " --title " + title + " --info " + info + " --font " +
                        PictureDir() + "/screen_font.txt --phone '" + phone + "' --out " + out + " 2> " + errorsFile;
  int status = std::system(command.c_str());
  errors = ReadFile(errorsFile);
  return WEXITSTATUS(status);
}

TEST(ImageCompiler, WritesTheTablesOrNothing) {
  const std::string dir = PictureDir();
  ScratchFolder folder;
  const std::string out = folder.File("screen_tables.cpp");
  const std::string broken = folder.File("broken_title.txt");
  std::ofstream(broken) << PictureFile({"", "x"});

  const struct {
    const char* name;
    std::string title, phone;
    int exitCode;
    const char* message;
  } cases[] = {
      {"the board's pictures", dir + "/title_image.txt", Phone, 0, nullptr},
      {"a broken title", broken, Phone, 1, "crunched length is 6 bytes, must be 1067 (1061 too few)"},
      {"a number too long", dir + "/title_image.txt", Phone + "9", 1, "exactly 13 characters"},
  };
  for (const auto& test : cases) {
    std::remove(out.c_str());
    std::string errors;
    EXPECT_EQ(RunTool(test.title, dir + "/info_image.txt", test.phone, out, errors), test.exitCode) << test.name << errors;
    std::string written = ReadFile(out);
    if (test.exitCode == 0) {
      EXPECT_NE(written.find("#include \"images/screen_tables.h\""), std::string::npos) << test.name;
      for (const char* table : {"TitleImage[TitleImageLength] = {", "InfoImage[InfoImageLength] = {",
                                "ScreenFont[ScreenFontLength] = {"}) {
        EXPECT_NE(written.find(std::string("const uint8_t ") + table), std::string::npos) << table;
      }
    } else {
      EXPECT_EQ(written, "") << test.name << ": nothing is written";
      EXPECT_NE(errors.find(test.message), std::string::npos) << test.name << " gave:\n" << errors;
    }
  }
}
#endif

}  // namespace
