// The window draws what the rasteriser draws, however the picture got there: a run of displays in
// which one thing changes at a time (a cell, the blink's phase, the cursor's phase and place, the
// rows and character set, a loaded set, the window's shape), each read back from the X server and
// compared pixel for pixel with the whole picture drawn afresh and scaled to the window.
#include "host/window/picture_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "pc/virtual/private/rom_fonts.h"
#include "tests/support/missing_tool.h"
#include "window_pictures.h"
#include "x_session.h"

namespace {

struct Page {
  std::vector<uint8_t> cells = std::vector<uint8_t>(80 * 50 * 2, 0);
  std::vector<uint8_t> userSet = std::vector<uint8_t>(256 * 32, 0);
  DisplayState display;

  Page() {
    for (int row = 0; row < 25; ++row)
      for (int column = 0; column < 80; ++column) Put(column, row, uint8_t('A' + (row + column) % 26), uint8_t(row % 15 + 1));
    for (int column = 0; column < 16; ++column) Put(column, 20, 0xC4 + column % 3, uint8_t(column << 4 | 0x8F));  // blinking
    display.page = cells.data();
    display.glyphs = RomFont8x16;
    display.cursorColumn = 5;
    display.cursorRow = 10;
  }
  void Put(int column, int row, uint8_t code, uint8_t attribute) {
    cells[size_t(row * 80 + column) * 2] = code;
    cells[size_t(row * 80 + column) * 2 + 1] = attribute;
  }
};

class PictureWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!x_.Start(why)) SKIP_FOR_MISSING_TOOL() << "no X server for the window's tests: " << why;
    setenv("DISPLAY", x_.DisplayVariable().substr(8).c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    window_ = PictureWindow::Open(Adapter::Vga, why);
    ASSERT_TRUE(window_) << why;
    handle_ = x_.WaitForWindow(getpid(), 10000);
    ASSERT_NE(handle_, 0u);
    Pump();
  }

  // SDL's events: a new size is drawn for, an uncovered window shown again.
  void Pump() {
    SDL_Event event;
    while (window_->Sdl().pollEvent(&event)) {
      if (event.type != SDL_WINDOWEVENT) continue;
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) window_->Resized();
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) window_->Exposed();
    }
  }

  std::string Difference(const DisplayState& display) {
    XSession::Size size;
    std::vector<uint32_t> shown = x_.Picture(handle_, size);
    return PictureDifference(shown, ExpectedWindow(DrawDisplay(display), size.width, size.height), size.width);
  }

  XSession x_;
  std::unique_ptr<PictureWindow> window_;
  Window handle_ = 0;
};

TEST_F(PictureWindowTest, EveryChangeDrawsWhatTheWholePictureShows) {
  Page page;
  DisplayState& d = page.display;
  struct Step {
    const char* name;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"the first picture", [] {}},
      {"a cell", [&] { page.Put(40, 12, '#', 0x4E); }},
      {"blinking characters dark", [&] { d.blinkVisible = false; }},
      {"blinking characters back", [&] { d.blinkVisible = true; }},
      {"the cursor's dark phase", [&] { d.cursorBlinkOn = false; }},
      {"the cursor back, on another row", [&] { d.cursorBlinkOn = true; d.cursorRow = 3; }},
      {"a block cursor", [&] { d.cursorStart = 0; d.cursorEnd = 15; }},
      {"the cursor hidden", [&] { d.cursorShown = false; }},
      {"the last row", [&] { page.Put(0, 24, 0xDB, 0x0C); page.Put(79, 24, 0xB1, 0x1A); }},
      {"50 rows in the 8x8 set", [&] {
         d.rows = 50;
         d.glyphs = RomFont8x8;
         d.glyphHeight = d.glyphStride = 8;
         d.characterSet = CharacterSet::Rom8x8;
         page.Put(10, 49, 'Z', 0x2F);
       }},
      {"a loaded set", [&] {
         for (size_t i = 0; i < page.userSet.size(); ++i) page.userSet[i] = uint8_t(i * 37 % 251);
         d.rows = 25;
         d.glyphs = page.userSet.data();
         d.glyphHeight = 16;
         d.glyphStride = 32;
         d.characterSet = CharacterSet::User;
       }},
      {"one glyph of the loaded set redrawn", [&] { page.userSet[uint8_t('A') * 32 + 3] ^= 0xFF; }},
  };
  for (const Step& step : steps) {
    step.change();
    window_->Show(d);
    EXPECT_EQ(Difference(d), "") << step.name;
  }
  // Other shapes of the window: wider and taller than 4:3, and large.
  for (XSession::Size shape : {XSession::Size{1000, 400}, XSession::Size{400, 900}, XSession::Size{1200, 900}}) {
    x_.Resize(handle_, shape.width, shape.height);
    ASSERT_TRUE(x_.WaitForSize(handle_, shape.width, shape.height, 5000));
    std::string difference;
    for (int tries = 0; tries < 100; ++tries) {  // until SDL has seen the new size
      Pump();
      difference = Difference(d);
      if (difference.empty()) break;
      usleep(20000);
    }
    EXPECT_EQ(difference, "") << shape.width << "x" << shape.height;
    page.Put(2, 2, 'x', 0x07);
    window_->Show(d);
    EXPECT_EQ(Difference(d), "") << "a cell at " << shape.width << "x" << shape.height;
  }
}

}  // namespace
