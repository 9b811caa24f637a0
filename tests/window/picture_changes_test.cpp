// What of the picture changed, step by step: the cells named are those whose look differs, nothing
// when nothing visible changed, the whole picture when its shape or character set did; and the
// rows redrawn give the picture drawn whole.
#include "host/pictures/picture_changes.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host/pictures/page_raster.h"
#include "pc/virtual/private/rom_fonts.h"

namespace {

TEST(PictureChanges, NameTheCellsWhoseLookChanged) {
  std::vector<uint8_t> cells(80 * 50 * 2, 0);
  std::vector<uint8_t> userSet(256 * 32, 0x55);
  auto put = [&](int column, int row, uint8_t code, uint8_t attribute) {
    cells[size_t(row * 80 + column) * 2] = code;
    cells[size_t(row * 80 + column) * 2 + 1] = attribute;
  };
  for (int row = 0; row < 25; ++row) put(row, row, uint8_t('a' + row), 0x07);
  put(5, 20, 'B', 0x8C);  // blinking
  DisplayState d;
  d.page = cells.data();
  d.glyphs = RomFont8x16;
  d.cursorColumn = 1;
  d.cursorRow = 10;

  struct Step {
    const char* name;
    std::function<void()> change;
    bool whole;
    int first, last;  // rows; none: last < first
    int firstColumn = 0, lastColumn = 0;
  };
  const Step steps[] = {
      {"the first look", [] {}, true, 0, -1},
      {"nothing", [] {}, false, 0, -1},
      {"a cell", [&] { put(40, 7, 'x', 0x07); }, false, 7, 7, 40, 40},
      {"cells on two rows", [&] { put(0, 3, 'y', 0x1F); put(79, 9, 'z', 0x07); }, false, 3, 9, 0, 79},
      {"an attribute alone", [&] { put(40, 7, 'x', 0x70); }, false, 7, 7, 40, 40},
      {"the blink's phase", [&] { d.blinkVisible = false; }, false, 20, 20, 5, 5},
      {"the cursor's phase", [&] { d.cursorBlinkOn = false; }, false, 9, 9},
      {"the cursor moved while dark", [&] { d.cursorRow = 4; }, false, 0, -1},
      {"the cursor lit on its new row", [&] { d.cursorBlinkOn = true; }, false, 3, 3},
      {"the cursor moved", [&] { d.cursorRow = 12; }, false, 3, 11},
      {"the cursor's shape", [&] { d.cursorStart = 0; }, false, 11, 11},
      {"the cursor hidden", [&] { d.cursorShown = false; }, false, 11, 11},
      {"its phase while hidden", [&] { d.cursorBlinkOn = false; }, false, 0, -1},
      {"the blink's phase with no blinking cell", [&] { put(5, 20, 'B', 0x0C); d.blinkVisible = true; }, false, 20, 20, 5, 5},
      {"and back", [&] { d.blinkVisible = false; }, false, 0, -1},
      {"50 rows", [&] { d.rows = 50; d.glyphs = RomFont8x8; d.glyphHeight = d.glyphStride = 8; }, true, 0, -1},
      {"a cell of the 50th row", [&] { put(0, 49, 'q', 0x07); }, false, 49, 49, 0, 0},
      {"a loaded set", [&] {
         d.rows = 25;
         d.glyphs = userSet.data();
         d.glyphHeight = 16;
         d.glyphStride = 32;
         d.characterSet = CharacterSet::User;
       }, true, 0, -1},
      {"a glyph of it redrawn", [&] { userSet[100] ^= 1; }, true, 0, -1},
      {"the mode", [&] { d.mode = 1; }, true, 0, -1},
      {"the monochrome look", [&] { d.monochrome = true; }, true, 0, -1},
  };
  PictureTracker tracker;
  Raster raster;
  for (const Step& step : steps) {
    step.change();
    PictureChange change = tracker.Update(d);
    EXPECT_EQ(change.whole, step.whole) << step.name;
    if (!step.whole) {
      EXPECT_EQ(change.Any(), step.last >= step.first) << step.name;
      if (step.last >= step.first) {
        EXPECT_EQ(change.firstRow, step.first) << step.name;
        EXPECT_EQ(change.lastRow, step.last) << step.name;
        EXPECT_EQ(change.firstColumn, step.firstColumn) << step.name;
        EXPECT_EQ(change.lastColumn, step.lastColumn) << step.name;
      }
    }
    if (change.whole) raster = DrawDisplay(d);
    else if (change.Any()) RedrawRows(d, change.firstRow, change.lastRow, raster);
    EXPECT_EQ(raster.indices, DrawDisplay(d).indices) << "the rows redrawn after " << step.name;
  }
}

}  // namespace
