// The program's two pictures and its character set, as the program carries them: decoded with the
// program's own decoder onto a page of known contents, and the glyphs as the display draws them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "app/board_phone.h"
#include "host/common/page_raster.h"
#include "images/screen_tables.h"
#include "images/unpack_screen_image.h"
#include "tests/support/machine_run.h"
#include "tools/image_compiler/font_sheet.h"

namespace {

const uint16_t Colour = 0xB800;
const uint16_t Untouched = 0x772E;

struct Cell {
  uint8_t character, attribute;
  bool written;
};

// The picture decoded onto a page of Untouched cells, as rows of cells (row 1 first), 51 rows so that
// a write past the 50-row page shows.
std::vector<std::vector<Cell>> Decode(const uint8_t* stream, size_t length, const std::vector<uint8_t>& extra = {}) {
  std::vector<uint8_t> bytes(stream, stream + length);
  bytes.insert(bytes.end(), extra.begin(), extra.end());
  VirtualPc machine(OptionsFor(Adapter::Vga));
  RunAsProgram(machine, [&] {
    FillWords(Colour, 0, Untouched, 0x4000);
    UnpackScreenImage(bytes.data(), ScreenRegion{Colour, 0, 0x8000}, uint16_t(bytes.size()));
    EndProcess(0);
  });
  std::vector<std::vector<Cell>> rows(52, std::vector<Cell>(81));
  for (int row = 1; row <= 51; ++row)
    for (int column = 1; column <= 80; ++column) {
      uint16_t word = machine.MemoryWord(Colour, uint16_t((row - 1) * 160 + (column - 1) * 2));
      rows[size_t(row)][size_t(column)] = {uint8_t(word), uint8_t(word >> 8), word != Untouched};
    }
  return rows;
}

std::string Text(const std::vector<Cell>& row) {
  std::string text;
  for (size_t column = 1; column <= 80; ++column) text.push_back(row[column].written ? char(row[column].character) : ' ');
  return text;
}

int LastWrittenColumn(const std::vector<Cell>& row) {
  for (int column = 80; column >= 1; --column)
    if (row[size_t(column)].written) return column;
  return 0;
}

bool Visible(const Cell& cell) { return cell.written && cell.character != ' ' && cell.character != 0 && cell.character != 255; }

std::vector<uint8_t> Bytes(const uint8_t* stream, size_t from, size_t count) {
  return std::vector<uint8_t>(stream + from, stream + from + count);
}

TEST(TitleImage, OpensAndClosesWithItsCodes) {
  EXPECT_EQ(Bytes(TitleImage, 0, 11), (std::vector<uint8_t>{15, 16, 24, 25, 44, 7, 95, 24, 25, 17, 95}));
  EXPECT_EQ(Bytes(TitleImage, TitleImageLength - 8, 8), (std::vector<uint8_t>{12, 192, 193, 217, 4, 96, 24, 24}));
}

TEST(InfoImage, OpensAndClosesWithItsCodes) {
  EXPECT_EQ(Bytes(InfoImage, 0, 17), (std::vector<uint8_t>{15, 16, 24, 24, 24, 25, 47, 3, 95, 95, 95, 11, 95, 3, 95, 95, 24}));
  EXPECT_EQ(Bytes(InfoImage, InfoImageLength - 8, 8), (std::vector<uint8_t>{92, 47, 24, 24, 24, 24, 24, 24}));
}

// A stream that ends on a whole code is not changed by two more colour codes after it; one that ends
// inside a run's operands would take them as its count or character.
TEST(Pictures, EndExactlyOnTheirLastByte) {
  const std::pair<const uint8_t*, size_t> pictures[] = {{TitleImage, TitleImageLength}, {InfoImage, InfoImageLength}};
  for (auto [stream, length] : pictures) {
    auto page = Decode(stream, length);
    auto extended = Decode(stream, length, {7, 7});
    for (int row = 1; row <= 51; ++row) EXPECT_EQ(Text(page[size_t(row)]), Text(extended[size_t(row)])) << row;
  }
}

TEST(TitleImage, WritesRowsTwoToTwentyTwoAndNothingRightOfColumn74) {
  auto page = Decode(TitleImage, TitleImageLength);
  for (int row = 1; row <= 51; ++row) {
    int last = LastWrittenColumn(page[size_t(row)]);
    if (row == 1 || row >= 23) {
      EXPECT_EQ(last, 0) << "row " << row << " is never written";
    } else {
      EXPECT_GT(last, 0) << "row " << row;
      EXPECT_LE(last, 74) << "row " << row;
    }
  }
  EXPECT_EQ(Text(page[2]).find_first_not_of(' '), 45u) << "the first visible character: '_' at row 2, column 46";
  EXPECT_EQ(page[2][46].character, '_');
  EXPECT_EQ(page[2][46].attribute, 0x07);
}

TEST(TitleImage, DrawsTheLogoMainlyInDollarsInItsColours) {
  auto page = Decode(TitleImage, TitleImageLength);
  int visible = 0, dollars = 0, leftmost = 80, rightmost = 0;
  std::map<int, std::set<int>> rowsOfColour;
  for (int row = 2; row <= 22; ++row)
    for (int column = 1; column <= 80; ++column) {
      const Cell& cell = page[size_t(row)][size_t(column)];
      if (!Visible(cell)) continue;
      ++visible;
      dollars += cell.character == '$';
      EXPECT_EQ(cell.attribute & 0xF0, 0) << "black background, no blink: row " << row << " column " << column;
      rowsOfColour[cell.attribute & 15].insert(row);
      if (row <= 18) {
        leftmost = std::min(leftmost, column);
        rightmost = std::max(rightmost, column);
      }
    }
  EXPECT_GE(dollars * 2, visible - 8) << dollars << " of " << visible << " visible cells are '$'";
  EXPECT_EQ(leftmost, 6);
  EXPECT_EQ(rightmost, 74);
  std::set<int> colours;
  for (const auto& [colour, rows] : rowsOfColour) colours.insert(colour);
  EXPECT_EQ(colours, (std::set<int>{3, 4, 5, 7, 8, 12, 13, 14, 15}));
  for (int colour : {14, 3})
    for (int row : rowsOfColour[colour]) EXPECT_TRUE(row == 6 || row == 16 || row == 17) << colour << " in row " << row;
  EXPECT_EQ(rowsOfColour[8], (std::set<int>{18})) << "dark grey only for the artist's tag";
}

TEST(TitleImage, SignsRowEighteenAndPutsTheHeartUnderTheLogo) {
  auto page = Decode(TitleImage, TitleImageLength);
  std::string tag;
  for (int column = 57; column <= 59; ++column) {
    EXPECT_EQ(page[18][size_t(column)].attribute & 15, 8);
    tag.push_back(char(page[18][size_t(column)].character));
  }
  EXPECT_TRUE(std::islower(uint8_t(tag[0])) && std::islower(uint8_t(tag[1])) && tag[2] == '.') << tag;
  for (int column : {56, 60}) EXPECT_FALSE(Visible(page[18][size_t(column)])) << "the tag stands alone";
  int heart = 0;
  for (int row = 19; row <= 22; ++row)
    for (int column = 22; column <= 30; ++column) {
      const Cell& cell = page[size_t(row)][size_t(column)];
      if (!Visible(cell)) continue;
      EXPECT_TRUE((cell.attribute & 15) == 12 || (cell.attribute & 15) == 4) << "row " << row << " column " << column;
      heart += cell.character == '$';
    }
  EXPECT_GE(heart, 10);
  EXPECT_EQ(page[22][25].character, 192);
  EXPECT_EQ(page[22][26].character, 193);
  EXPECT_EQ(page[22][27].character, 217);
  EXPECT_EQ(page[22][28].character, '`');
  EXPECT_EQ(page[22][28].attribute, 0x04);
}

TEST(InfoImage, WritesRowsFourToFortyFiveAndNeverAllEightyColumns) {
  auto page = Decode(InfoImage, InfoImageLength);
  const std::set<int> blank = {1, 2, 3, 13, 21, 25, 29, 34, 37, 46, 47, 48, 49, 50, 51};
  for (int row = 1; row <= 51; ++row) {
    int last = LastWrittenColumn(page[size_t(row)]);
    if (blank.count(row)) {
      EXPECT_EQ(Text(page[size_t(row)]).find_first_not_of(' '), std::string::npos) << "row " << row << " shows nothing";
    } else {
      EXPECT_GT(last, 0) << "row " << row;
    }
    EXPECT_LE(last, 79) << "row " << row;
    if (row <= 3 || row >= 46) {
      EXPECT_EQ(last, 0) << "row " << row << " is never written";
    }
  }
}

TEST(InfoImage, NamesTheBoardsGroupsPeopleAndNumber) {
  auto page = Decode(InfoImage, InfoImageLength);
  std::string all;
  for (int row = 1; row <= 50; ++row) all += Text(page[size_t(row)]) + "\n";
  EXPECT_NE(all.find(BOARD_PHONE_TEXT), std::string::npos) << "the same number as the status row";
  EXPECT_NE(all.find("bps"), std::string::npos);
  const std::pair<int, const char*> headings[] = {{14, "+ headquarters +"}, {22, "+ support +"}, {26, "+ member +"},
                                                  {30, "+ information +"}};
  for (auto [row, heading] : headings) {
    std::string text = Text(page[size_t(row)]);
    size_t at = text.find(heading);
    ASSERT_NE(at, std::string::npos) << "row " << row << ": " << text;
    EXPECT_NEAR(double(at) + std::string(heading).size() / 2.0, 40, 2) << "the heading stands at the centre";
    EXPECT_NE(text.find('\xC4'), std::string::npos) << "a rule of line characters";
  }
  for (int row = 15; row <= 17; ++row) {
    std::string text = Text(page[size_t(row)]);
    EXPECT_NE(text.find("w o r l d  h e a d q u a r t e r s"), std::string::npos) << text;
  }
  for (const char* group : {"p l i m t", "m o r b a n t a", "h a l c y r e x"}) EXPECT_NE(all.find(group), std::string::npos) << group;
  std::set<uint8_t> faces;
  for (int row = 41; row <= 42; ++row)
    for (int column = 1; column <= 80; ++column)
      if (page[size_t(row)][size_t(column)].written) faces.insert(page[size_t(row)][size_t(column)].character);
  EXPECT_TRUE(faces.count(1) && faces.count(2)) << "the face characters on rows 41-42";
  EXPECT_NE(Text(page[43]).find("~~~"), std::string::npos);
  for (int column = 68; column <= 71; ++column) EXPECT_EQ(page[11][size_t(column)].attribute, 0x04) << "the red tag";
}

TEST(ScreenFont, KeepsTheRulesOfItsFace) {
  std::array<uint8_t, 4096> font;
  std::copy(ScreenFont, ScreenFont + ScreenFontLength, font.begin());
  for (const std::string& broken : CheckFontRules(font)) ADD_FAILURE() << broken;
}

// With the program's set loaded, cells of 0, 32 and 255 draw only their background.
TEST(ScreenFont, BlankCodesShowNothingOnTheDisplay) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  RunAsProgram(machine, [&] {
    LoadUserCharacterSet(ScreenFont);  // 11h/10h: 256 glyphs of 16 lines, rows recalculated
    const uint8_t codes[] = {0, 32, 255, 'a'};
    for (int i = 0; i < 4; ++i) PokeWord(Colour, uint16_t(i * 2), uint16_t(0x0F00 | codes[i]));
    EndProcess(0);
  });
  DisplayState display = machine.Display();
  display.cursorShown = false;
  Raster raster = DrawDisplay(display);
  for (int cell = 0; cell < 4; ++cell) {
    int lit = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 9; ++x) lit += raster.indices[size_t(y) * raster.width + cell * 9 + x] != 0;
    if (cell < 3) {
      EXPECT_EQ(lit, 0) << "cell " << cell;
    } else {
      EXPECT_GT(lit, 10);
    }
  }
}

}  // namespace
