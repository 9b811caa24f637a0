// The program's two pictures and its character set, as the program carries them: the generated tables
// unpacked by the program's own decoder into the region the program gives them, against the picture
// files they were made from, and the glyphs as the display draws them against the font sheet. The
// image compiler checks its rules on its own reading of the stream; these check that the program shows
// what it checked.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/board_phone.h"
#include "app/title_screen.h"
#include "host/pictures/page_raster.h"
#include "images/screen_tables.h"
#include "images/unpack_screen_image.h"
#include "tests/support/machine_run.h"
#include "tools/image_compiler/font_sheet.h"
#include "tools/image_compiler/screen_art.h"

namespace {

const uint16_t Untouched = 0x772E;
const int PageRows = 51;  // one past the 50-row page, so that a write beyond it shows

struct Cell {
  uint8_t character, attribute;
  bool written;
};

// The stream unpacked as the program unpacks it, onto a page of Untouched cells: rows of cells, row 1
// and column 1 first.
std::vector<std::vector<Cell>> Unpack(const uint8_t* stream, size_t length, const std::vector<uint8_t>& extra = {}) {
  std::vector<uint8_t> bytes(stream, stream + length);
  bytes.insert(bytes.end(), extra.begin(), extra.end());
  VirtualPc machine(OptionsFor(Adapter::Vga));
  RunAsProgram(machine, [&] {
    FillWords(ColourTextMemory.segment, ColourTextMemory.offset, Untouched, ColourTextMemory.bytes / 2);
    UnpackScreenImage(bytes.data(), ColourTextMemory, uint16_t(bytes.size()));
    EndProcess(0);
  });
  std::vector<std::vector<Cell>> rows(PageRows, std::vector<Cell>(80));
  for (int row = 0; row < PageRows; ++row)
    for (int column = 0; column < 80; ++column) {
      uint16_t word = machine.MemoryWord(ColourTextMemory.segment, uint16_t(ColourTextMemory.offset + row * 160 + column * 2));
      rows[size_t(row)][size_t(column)] = {uint8_t(word), uint8_t(word >> 8), word != Untouched};
    }
  return rows;
}

struct Picture {
  const char* file;
  const uint8_t* stream;
  size_t length;
  bool showsPhone;  // holds the placeholder of the board's number
};

const Picture Pictures[] = {{"title_image.txt", TitleImage, TitleImageLength, false},
                            {"info_image.txt", InfoImage, InfoImageLength, true}};

ScreenArt ReadPicture(const Picture& picture) {
  std::vector<std::string> problems;
  ScreenArt art = ReadScreenArt(std::string(PICTURE_DIR) + "/" + picture.file, problems);
  // The number as the status row shows it.
  if (picture.showsPhone) FillPlaceholder(art, "{board-phone}", BOARD_PHONE_TEXT, problems);
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
  return art;
}

// Every cell of the picture file stands on the page in its character and, where it shows, in its
// colour on black without blink; nothing else of the page is touched.
TEST(Pictures, UnpackToTheirPictureFilesWithTheProgramsDecoder) {
  for (const Picture& picture : Pictures) {
    ScreenArt art = ReadPicture(picture);
    auto page = Unpack(picture.stream, picture.length);
    int faults = 0;
    for (int row = 0; row < PageRows && faults < 8; ++row)
      for (int column = 0; column < 80 && faults < 8; ++column) {
        const Cell& cell = page[size_t(row)][size_t(column)];
        std::string place = std::string(picture.file) + ", row " + std::to_string(row + 1) + " column " + std::to_string(column + 1);
        bool inArt = size_t(row) < art.rows.size() && size_t(column) < art.rows[size_t(row)].size();
        if (!inArt) {
          faults += cell.written;
          EXPECT_FALSE(cell.written) << place << ": written, but the picture has nothing there";
          continue;
        }
        const ArtCell& drawn = art.rows[size_t(row)][size_t(column)];
        bool right = cell.written && cell.character == drawn.character &&
                     (drawn.character == BlankCharacter || cell.attribute == drawn.colour);
        faults += !right;
        EXPECT_TRUE(right) << place << ": holds " << int(cell.character) << " in " << int(cell.attribute)
                           << (cell.written ? "" : " (untouched)") << ", the picture " << int(drawn.character)
                           << " in " << int(drawn.colour);
      }
  }
}

// A stream that ends on a whole code is not changed by two more colour codes after it; one that ends
// inside a run's operands would take them as its count or character.
TEST(Pictures, EndExactlyOnTheirLastByte) {
  for (const Picture& picture : Pictures) {
    auto page = Unpack(picture.stream, picture.length);
    auto extended = Unpack(picture.stream, picture.length, {7, 7});
    for (int row = 0; row < PageRows; ++row)
      for (int column = 0; column < 80; ++column) {
        const Cell &cell = page[size_t(row)][size_t(column)], &more = extended[size_t(row)][size_t(column)];
        EXPECT_TRUE(cell.character == more.character && cell.written == more.written)
            << picture.file << ", row " << row + 1 << " column " << column + 1;
      }
  }
}

// The program's set loaded into the display, every code on the page: each cell's eight dots on each of
// its 16 scan lines are lit exactly where the sheet has a pixel.
TEST(ScreenFont, DrawsEveryGlyphAsTheSheetHasIt) {
  const std::array<uint8_t, 4096> sheet = ReadFontSheet(SCREEN_FONT_SHEET);
  VirtualPc machine(OptionsFor(Adapter::Vga));
  RunAsProgram(machine, [&] {
    LoadUserCharacterSet(ScreenFont);  // 11h/10h: 256 glyphs of 16 lines, rows recalculated
    for (int code = 0; code < 256; ++code) PokeWord(0xB800, uint16_t(code * 2), uint16_t(0x0F00 | code));
    EndProcess(0);
  });
  DisplayState display = machine.Display();
  display.cursorShown = false;
  Raster raster = DrawDisplay(display);
  for (int code = 0; code < 256; ++code) {
    int x0 = (code % 80) * 9, y0 = (code / 80) * 16;
    std::string wrong;
    for (int line = 0; line < 16; ++line)
      for (int dot = 0; dot < 8; ++dot) {
        bool lit = raster.indices[size_t(y0 + line) * size_t(raster.width) + size_t(x0 + dot)] != 0;
        bool drawn = sheet[size_t(code * 16 + line)] & (0x80 >> dot);
        if (lit != drawn) wrong += " " + std::to_string(line) + "/" + std::to_string(dot);
      }
    EXPECT_EQ(wrong, "") << "code " << code << ": these scan line/dot pixels differ from the sheet";
  }
}

// With the program's set loaded, cells of 0, 32 and 255 draw only their background.
TEST(ScreenFont, BlankCodesShowNothingOnTheDisplay) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  RunAsProgram(machine, [&] {
    LoadUserCharacterSet(ScreenFont);  // 11h/10h: 256 glyphs of 16 lines, rows recalculated
    const uint8_t codes[] = {0, 32, 255, 'a'};
    for (int i = 0; i < 4; ++i) PokeWord(0xB800, uint16_t(i * 2), uint16_t(0x0F00 | codes[i]));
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
