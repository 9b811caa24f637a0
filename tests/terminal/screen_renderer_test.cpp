// The page as a terminal shows it: the renderer's output fed to a terminal emulator and read back
// cell by cell.
#include "host/terminal_protocol/screen_renderer.h"

#include <gtest/gtest.h>

#include <tuple>

#include <cstring>
#include <string>
#include <vector>

#include "host/text/cp437.h"
#include "virtual_terminal.h"

namespace {

const uint64_t FrameNs = 14268167;  // the VGA's refresh

struct TestPage {
  explicit TestPage(int rows = 25) : rows(rows), bytes(size_t(rows) * 160, 0) {
    for (size_t i = 1; i < bytes.size(); i += 2) bytes[i] = 0x07;
  }
  void Put(int column, int row, uint8_t code, uint8_t attribute) {
    bytes[size_t(row - 1) * 160 + size_t(column - 1) * 2] = code;
    bytes[size_t(row - 1) * 160 + size_t(column - 1) * 2 + 1] = attribute;
  }
  void Write(int column, int row, const std::string& text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) Put(column + int(i), row, uint8_t(text[i]), attribute);
  }
  // The page as the card shows it at nowNs: its blink and cursor phases follow the frames.
  DisplayState State(uint64_t nowNs = 0) const {
    DisplayState state;
    uint64_t frame = nowNs / FrameNs;
    state.blinkVisible = (frame / 16) % 2 == 0;
    state.cursorBlinkOn = (frame / 8) % 2 == 0;
    state.monochrome = monochrome;
    state.rows = rows;
    state.page = bytes.data();
    state.cursorShown = cursorShown;
    state.cursorColumn = cursorColumn;
    state.cursorRow = cursorRow;
    return state;
  }
  int rows;
  std::vector<uint8_t> bytes;
  bool cursorShown = false;
  int cursorColumn = 1, cursorRow = 1;
  bool monochrome = false;
};

std::string Expected(uint8_t code) { return code == 0 ? " " : Cp437ToUtf8(code); }

// The VGA's sixteen text colours as its palette holds them after a mode set.
const VirtualTerminal::Colour VgaColours[16] = {
    {0x00, 0x00, 0x00},  // black
    {0x00, 0x00, 0xAA},  // blue
    {0x00, 0xAA, 0x00},  // green
    {0x00, 0xAA, 0xAA},  // cyan
    {0xAA, 0x00, 0x00},  // red
    {0xAA, 0x00, 0xAA},  // magenta
    {0xAA, 0x55, 0x00},  // brown
    {0xAA, 0xAA, 0xAA},  // light grey
    {0x55, 0x55, 0x55},  // dark grey
    {0x55, 0x55, 0xFF},  // light blue
    {0x55, 0xFF, 0x55},  // light green
    {0x55, 0xFF, 0xFF},  // light cyan
    {0xFF, 0x55, 0x55},  // light red
    {0xFF, 0x55, 0xFF},  // light magenta
    {0xFF, 0xFF, 0x55},  // yellow
    {0xFF, 0xFF, 0xFF},  // white
};

VirtualTerminal::Colour Vga(int colour) { return VgaColours[colour]; }

// Every cell of the terminal as the page says it should look in 24-bit colour, by what a colour
// card makes of an attribute: the foreground in its low four bits, the background in the next
// three, and the top bit blinking the character out in the dark phase.
void ExpectTerminalShows(const VirtualTerminal& terminal, const TestPage& page, bool blinkVisible, const std::string& when) {
  for (int row = 1; row <= page.rows; ++row)
    for (int column = 1; column <= 80; ++column) {
      const uint8_t* cell = &page.bytes[size_t(row - 1) * 160 + size_t(column - 1) * 2];
      uint8_t code = cell[0], attribute = cell[1];
      bool blinkedOut = (attribute & 0x80) && !blinkVisible;
      std::string glyph = blinkedOut ? " " : Expected(code);
      VirtualTerminal::Cell shown = terminal.CellAt(column, row);
      ASSERT_EQ(shown.text, glyph) << when << " at " << column << "," << row;
      VirtualTerminal::Colour foreground = shown.foreground, background = shown.background;
      foreground.index = background.index = -1;
      ASSERT_EQ(background, Vga((attribute >> 4) & 7)) << when << " at " << column << "," << row;
      if (glyph != " ") {
        ASSERT_EQ(foreground, Vga(attribute & 15)) << when << " at " << column << "," << row;
      }
    }
}

TEST(ScreenRenderer, EveryCodeShowsAsItsGlyphAndNoneReachesTheTerminalRaw) {
  TestPage page;
  for (int code = 0; code < 256; ++code) page.Put(1 + code % 32, 1 + code / 32, uint8_t(code), 0x07);
  // Cells that would start an escape or a control sequence if sent raw, with cells after them.
  page.Write(1, 10, "\x1b[2J\x9b" "31mX\x07\x08\x0d\x0a" "end", 0x07);
  ScreenRenderer renderer(ColourDepth::TrueColour);
  std::string out = renderer.Frame(page.State(), TerminalSize{80, 25}, 0);
  VirtualTerminal terminal(80, 25);
  terminal.Write(out);
  for (int code = 0; code < 256; ++code)
    EXPECT_EQ(terminal.CellAt(1 + code % 32, 1 + code / 32).text, Expected(uint8_t(code))) << "code " << code;
  EXPECT_EQ(terminal.RowText(10).rfind("←[2J¢31mX•◘♪◙end    ", 0), 0u) << terminal.RowText(10);
  // Read as UTF-8, the output holds no control character but the ESC of the front end's own control
  // sequences: no C0 or C1 control, no DEL, and no malformed UTF-8 a terminal could take for one.
  for (size_t i = 0; i < out.size();) {
    uint8_t lead = uint8_t(out[i]);
    size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    ASSERT_NE(length, 0u) << "a byte " << int(lead) << " that starts no character, at " << i;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      ASSERT_EQ(uint8_t(out[i + k]) & 0xC0, 0x80) << "at " << i;
      c = (c << 6) | (uint8_t(out[i + k]) & 0x3F);
    }
    ASSERT_FALSE(c < 0x20 && c != 0x1B) << "control character " << int(c) << " at " << i;
    ASSERT_FALSE(c >= 0x7F && c < 0xA0) << "control character " << int(c) << " at " << i;
    if (c == 0x1B) {
      ASSERT_EQ(out[i + 1], '[') << "at " << i;
    }
    i += length;
  }
}

TEST(ScreenRenderer, ColoursInEachDepth) {
  struct ColourCase {
    ColourDepth depth;
    int vga;
    int index;  // expected index (-1: exact RGB)
  };
  const ColourCase cases[] = {
      {ColourDepth::Indexed256, 0, 16},  {ColourDepth::Indexed256, 1, 19},  {ColourDepth::Indexed256, 7, 248},
      {ColourDepth::Indexed256, 8, 240}, {ColourDepth::Indexed256, 15, 231}, {ColourDepth::Indexed256, 6, 130},
      {ColourDepth::Ansi16, 1, 4},       {ColourDepth::Ansi16, 4, 1},       {ColourDepth::Ansi16, 6, 3},
      {ColourDepth::Ansi16, 9, 12},      {ColourDepth::Ansi16, 14, 11},     {ColourDepth::Ansi16, 7, 7},
  };
  for (const ColourCase& c : cases) {
    TestPage page;
    page.Put(1, 1, 'X', uint8_t(c.vga));            // foreground
    page.Put(2, 1, 'Y', uint8_t((c.vga & 7) << 4));  // background (0-7 only)
    ScreenRenderer renderer(c.depth);
    VirtualTerminal terminal(80, 25);
    terminal.Write(renderer.Frame(page.State(), TerminalSize{80, 25}, 0));
    EXPECT_EQ(terminal.CellAt(1, 1).foreground.index, c.index) << "VGA " << c.vga;
    if (c.depth == ColourDepth::Ansi16) {
      EXPECT_EQ(terminal.CellAt(2, 1).background.index, c.index & 7) << "VGA background " << (c.vga & 7);
    } else if (c.vga < 8) {
      EXPECT_EQ(terminal.CellAt(2, 1).background.index, c.index) << "VGA background " << c.vga;
    }
  }
  // 24-bit: the palette exactly, all 16 foregrounds and 8 backgrounds.
  TestPage page;
  for (int colour = 0; colour < 16; ++colour) page.Put(1 + colour, 1, 'X', uint8_t(colour | (colour & 7) << 4));
  ScreenRenderer renderer(ColourDepth::TrueColour);
  VirtualTerminal terminal(80, 25);
  terminal.Write(renderer.Frame(page.State(), TerminalSize{80, 25}, 0));
  ExpectTerminalShows(terminal, page, true, "24-bit");

  EXPECT_EQ(ColourDepthFrom("truecolor", "xterm"), ColourDepth::TrueColour);
  EXPECT_EQ(ColourDepthFrom("24bit", "xterm-256color"), ColourDepth::TrueColour);
  EXPECT_EQ(ColourDepthFrom(nullptr, "xterm-direct"), ColourDepth::TrueColour);
  EXPECT_EQ(ColourDepthFrom(nullptr, "tmux-256color"), ColourDepth::Indexed256);
  EXPECT_EQ(ColourDepthFrom("", "linux"), ColourDepth::Ansi16);
  EXPECT_EQ(ColourDepthFrom(nullptr, nullptr), ColourDepth::Ansi16);
}

TEST(ScreenRenderer, AnAttributesColoursInEachDepth) {
  struct AttributeCase {
    uint8_t attribute;
    VirtualTerminal::Colour foreground, background;  // in 24-bit colour
    int foreground256, background256;
    int foreground16, background16;
  };
  const AttributeCase cases[] = {
      {0x1E, {0xFF, 0xFF, 0x55}, {0x00, 0x00, 0xAA}, 227, 19, 11, 4},   // yellow on blue
      {0x4F, {0xFF, 0xFF, 0xFF}, {0xAA, 0x00, 0x00}, 231, 124, 15, 1},  // white on red
      {0x70, {0x00, 0x00, 0x00}, {0xAA, 0xAA, 0xAA}, 16, 248, 0, 7},    // black on light grey
      {0x8A, {0x55, 0xFF, 0x55}, {0x00, 0x00, 0x00}, 83, 16, 10, 0},    // blinking light green on black
      {0xE3, {0x00, 0xAA, 0xAA}, {0xAA, 0x55, 0x00}, 37, 130, 6, 3},    // blinking cyan on brown
  };
  for (const AttributeCase& c : cases) {
    TestPage page;
    page.Put(1, 1, 'X', c.attribute);
    for (ColourDepth depth : {ColourDepth::TrueColour, ColourDepth::Indexed256, ColourDepth::Ansi16}) {
      ScreenRenderer renderer(depth);
      VirtualTerminal terminal(80, 25);
      terminal.Write(renderer.Frame(page.State(), TerminalSize{80, 25}, 0));
      VirtualTerminal::Cell cell = terminal.CellAt(1, 1);
      std::string name = "attribute " + std::to_string(c.attribute) + ", depth " + std::to_string(int(depth));
      EXPECT_EQ(cell.text, "X") << name;
      if (depth == ColourDepth::TrueColour) {
        cell.foreground.index = cell.background.index = -1;
        EXPECT_EQ(cell.foreground, c.foreground) << name;
        EXPECT_EQ(cell.background, c.background) << name;
      } else {
        bool indexed = depth == ColourDepth::Indexed256;
        EXPECT_EQ(cell.foreground.index, indexed ? c.foreground256 : c.foreground16) << name;
        EXPECT_EQ(cell.background.index, indexed ? c.background256 : c.background16) << name;
      }
    }
  }
}

TEST(ScreenRenderer, OnlyTheCellsThatChangedAreSent) {
  TestPage page;
  page.Write(1, 25, " ( quorvale ) ( +46-8-5550199 ) ( plimt whq ) ( morbanta whq ) ( halcyrex whq )", 0x0F);
  ScreenRenderer renderer(ColourDepth::TrueColour);
  VirtualTerminal terminal(80, 25);
  terminal.Write(renderer.Frame(page.State(), TerminalSize{80, 25}, 0));
  EXPECT_EQ(renderer.Frame(page.State(FrameNs), TerminalSize{80, 25}, FrameNs), "") << "nothing changed";

  page.Write(17, 25, "stoned sysops", 0x09);
  std::string out = renderer.Frame(page.State(2 * FrameNs), TerminalSize{80, 25}, 2 * FrameNs);
  terminal.Write(out);
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos) << "no repaint for a change of one slot";
  EXPECT_NE(out.find("\x1b[25;17H"), std::string::npos) << out;
  EXPECT_EQ(out.find('H'), out.find("\x1b[25;17H") + 7) << "one position for the one run: " << out;
  EXPECT_NE(out.find("stoned sysops"), std::string::npos);
  ExpectTerminalShows(terminal, page, true, "after the slot change");

  renderer.RepaintAll();
  out = renderer.Frame(page.State(3 * FrameNs), TerminalSize{80, 25}, 3 * FrameNs);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos) << "asked for: everything again";
}

TEST(ScreenRenderer, ManyFramesOfRandomChangesLeaveTheTerminalShowingThePage) {
  TestPage page;
  ScreenRenderer renderer(ColourDepth::TrueColour);
  VirtualTerminal terminal(80, 25);
  uint32_t seed = 7;
  auto next = [&seed](uint32_t below) {
    seed = seed * 1664525 + 1013904223;
    return (seed >> 8) % below;
  };
  for (int frame = 0; frame < 400; ++frame) {
    int edits = int(next(30));
    for (int i = 0; i < edits; ++i) {
      int column = 1 + int(next(80)), row = 1 + int(next(25)), length = 1 + int(next(12));
      uint8_t attribute = uint8_t(next(256));
      for (int k = 0; k < length && column + k <= 80; ++k) page.Put(column + k, row, uint8_t(next(256)), attribute);
    }
    page.cursorShown = next(2);
    page.cursorColumn = 1 + int(next(80));
    page.cursorRow = 1 + int(next(25));
    uint64_t nowNs = uint64_t(frame) * 3 * FrameNs;  // passes through both blink phases
    terminal.Write(renderer.Frame(page.State(nowNs), TerminalSize{80, 25}, nowNs));
    bool blinkVisible = (nowNs / FrameNs / 16) % 2 == 0;
    ExpectTerminalShows(terminal, page, blinkVisible, "frame " + std::to_string(frame));
    if (page.cursorShown) {
      ASSERT_EQ(terminal.CursorColumn(), page.cursorColumn) << "frame " << frame;
      ASSERT_EQ(terminal.CursorRow(), page.cursorRow) << "frame " << frame;
    }
    ASSERT_EQ(terminal.CursorVisible(), page.cursorShown) << "frame " << frame;
  }
}

TEST(ScreenRenderer, BlinkingCellsFollowTheCardsRate) {
  TestPage page;
  page.Write(1, 1, "blink", 0x8E);
  ScreenRenderer renderer(ColourDepth::TrueColour);
  VirtualTerminal terminal(80, 25);
  std::string shown;
  for (int frame = 0; frame < 64; ++frame) {
    uint64_t nowNs = uint64_t(frame) * FrameNs;
    terminal.Write(renderer.Frame(page.State(nowNs), TerminalSize{80, 25}, nowNs));
    shown += terminal.CellAt(1, 1).text == "b" ? '#' : '.';
  }
  EXPECT_EQ(shown, std::string(16, '#') + std::string(16, '.') + std::string(16, '#') + std::string(16, '.'));
}

TEST(ScreenRenderer, TooSmallATerminalShowsWhatSizeIsNeeded) {
  struct SizeCase {
    int pageRows;
    TerminalSize size;
    const char* needed;  // nullptr: the page is shown
    const char* there;
  };
  const SizeCase cases[] = {
      {25, {80, 25}, nullptr, nullptr},
      {25, {120, 40}, nullptr, nullptr},
      {25, {79, 25}, "80×25", "79×25"},
      {25, {80, 24}, "80×25", "80×24"},
      {25, {40, 10}, "80×25", "40×10"},
      {50, {80, 50}, nullptr, nullptr},
      {50, {80, 24}, "80×50", "80×24"},
      {50, {70, 60}, "80×50", "70×60"},
  };
  for (const SizeCase& c : cases) {
    TestPage page(c.pageRows);
    page.Write(1, 1, "page", 0x07);
    ScreenRenderer renderer(ColourDepth::TrueColour);
    VirtualTerminal terminal(c.size.columns, c.size.rows);
    DisplayState state = page.State();
    terminal.Write(renderer.Frame(state, c.size, 0));
    std::string screen;
    for (const std::string& row : terminal.ScreenText()) screen += row + "\n";
    std::string name = std::to_string(c.pageRows) + " rows in " + std::to_string(c.size.columns) + "x" +
                       std::to_string(c.size.rows);
    if (!c.needed) {
      EXPECT_EQ(renderer.LastView(), ScreenRenderer::View::Page) << name;
      EXPECT_EQ(terminal.RowText(1).substr(0, 4), "page") << name;
      continue;
    }
    EXPECT_EQ(renderer.LastView(), ScreenRenderer::View::Notice) << name;
    EXPECT_EQ(screen.find("page"), std::string::npos) << name << "\n" << screen;
    EXPECT_NE(screen.find(c.needed), std::string::npos) << name << "\n" << screen;
    if (c.size.columns >= 40) {
      EXPECT_NE(screen.find(c.there), std::string::npos) << name << "\n" << screen;
    }
    EXPECT_FALSE(terminal.CursorVisible()) << name;

    // Larger again: the page comes back.
    TerminalSize large{80, c.pageRows};
    terminal.Resize(large.columns, large.rows);
    renderer.RepaintAll();
    terminal.Write(renderer.Frame(state, large, FrameNs));
    EXPECT_EQ(terminal.RowText(1).substr(0, 4), "page") << name;
  }
}

std::string WithoutSpaces(const std::string& text) {
  std::string kept;
  for (char c : text)
    if (c != ' ') kept += c;
  return kept;
}

// However narrow the terminal, the notice is all there, wrapped to its width; however short, the
// rows it has show the notice's beginning, nothing cut or run together.
TEST(ScreenRenderer, TheNoticeIsWrappedToTheTerminalsWidth) {
  struct NoticeCase {
    TerminalSize size;
    bool whole;  // tall enough for all of it
  };
  const NoticeCase cases[] = {
      {{79, 25}, true}, {{40, 10}, true}, {{30, 20}, true}, {{20, 12}, true}, {{12, 14}, true},
      {{5, 40}, true},  {{40, 3}, false}, {{10, 2}, false}, {{1, 1}, false},
  };
  for (const NoticeCase& c : cases) {
    TestPage page;
    ScreenRenderer renderer(ColourDepth::TrueColour);
    VirtualTerminal terminal(c.size.columns, c.size.rows);
    terminal.Write(renderer.Frame(page.State(), c.size, 0));
    std::string name = std::to_string(c.size.columns) + "×" + std::to_string(c.size.rows);
    std::string notice = "quorvale needs a terminal of 80×25 characters; this one has " + name +
                         ". Make the window larger: the advertisement goes on meanwhile.";
    std::string shown, screen;
    for (const std::string& row : terminal.ScreenText()) {
      shown += row;
      screen += row + "\n";
    }
    if (c.whole) {
      EXPECT_EQ(WithoutSpaces(shown), WithoutSpaces(notice)) << name << "\n" << screen;
      // Lines break at spaces where the words fit.
      if (c.size.columns >= 13) {
        for (const char* word : {"characters;", "80×25", "advertisement", "meanwhile."})
          EXPECT_NE(screen.find(word), std::string::npos) << name << ": " << word << "\n" << screen;
      }
    } else {
      EXPECT_EQ(WithoutSpaces(notice).rfind(WithoutSpaces(shown), 0), 0u) << name << ": the beginning\n" << screen;
      EXPECT_GE(WithoutSpaces(shown).size(), size_t(c.size.rows)) << name << ": every row used\n" << screen;
    }
  }
}

TEST(ScreenRenderer, ATallPageInAShortTerminalScrollsOverAHint) {
  TestPage page(50);
  for (int row = 1; row <= 45; ++row) page.Write(1, row, "row " + std::to_string(row), 0x1F);
  ScreenRenderer renderer(ColourDepth::TrueColour);
  VirtualTerminal terminal(80, 25);
  ScrollTiming timing;
  terminal.Write(renderer.Frame(page.State(), TerminalSize{80, 25}, 0));
  EXPECT_EQ(renderer.LastView(), ScreenRenderer::View::Scrolling);
  EXPECT_EQ(terminal.RowText(1).substr(0, 5), "row 1");
  EXPECT_EQ(terminal.RowText(24).substr(0, 6), "row 24");
  EXPECT_NE(terminal.RowText(25).find("rows 1–24 of 50"), std::string::npos) << terminal.RowText(25);
  EXPECT_NE(terminal.RowText(25).find("80×50"), std::string::npos) << terminal.RowText(25);
  EXPECT_TRUE(terminal.CellAt(1, 25).reverse);

  // Down to the last row with something on it (45), not to the page's end.
  uint64_t atBottom = timing.holdNs + 21 * timing.rowNs;
  terminal.Write(renderer.Frame(page.State(atBottom), TerminalSize{80, 25}, atBottom));
  EXPECT_EQ(terminal.RowText(1).substr(0, 6), "row 22");
  EXPECT_EQ(terminal.RowText(24).substr(0, 6), "row 45");
  EXPECT_NE(terminal.RowText(25).find("rows 22–45 of 50"), std::string::npos) << terminal.RowText(25);

  struct ScrollCase {
    uint64_t atNs;
    int top;
  };
  const uint64_t hold = timing.holdNs, step = timing.rowNs;
  const ScrollCase cases[] = {
      {0, 0},          {hold - 1, 0},          {hold, 0},
      {hold + step, 1}, {hold + 10 * step, 10}, {hold + 21 * step, 21},
      {2 * hold + 21 * step - 1, 21}, {2 * hold + 22 * step, 20}, {2 * hold + 42 * step, 0},
      {2 * hold + 42 * step + hold - 1, 0}, {2 * (2 * hold + 42 * step) + hold + 3 * step, 3},
  };
  for (const ScrollCase& c : cases) {
    EXPECT_EQ(ScrolledTop(c.atNs, 21, timing), c.top) << c.atNs;
  }
  EXPECT_EQ(ScrolledTop(123456789, 0, timing), 0);
}

TEST(ScreenRenderer, TheFinalPageKeepsItsRowsWithSomethingAndOneLineForEachBlankRun) {
  struct FinalCase {
    const char* name;
    std::vector<int> rowsWritten;
    int cursorRow;
    std::vector<int> lines;  // the page row each line shows, 0 for a blank line
  };
  const FinalCase cases[] = {
      {"credits and status row", {2, 25}, 25, {2, 0, 25}},
      {"an empty page", {}, 1, {0}},
      {"text above the cursor", {3}, 10, {3, 0}},
      {"text below the cursor", {12}, 2, {0, 12}},
      {"rows next to each other", {4, 5, 7}, 7, {4, 5, 0, 7}},
  };
  for (const FinalCase& c : cases) {
    TestPage page;
    for (int row : c.rowsWritten) {
      page.Write(1, row, "row " + std::to_string(row), 0x0A);
      if (row == 25) page.Put(40, 25, ' ', 0x1F);  // a blue cell: a background of its own is kept
    }
    page.cursorRow = c.cursorRow;
    page.cursorShown = true;
    ScreenRenderer renderer(ColourDepth::TrueColour);
    std::string text = renderer.FinalPage(page.State(), TerminalSize{80, 30});
    VirtualTerminal terminal(80, 30);
    terminal.Write(text);
    for (size_t line = 0; line < c.lines.size(); ++line) {
      int row = c.lines[line], at = int(line) + 1;
      std::string shown = terminal.RowText(at);
      if (row == 0) {
        EXPECT_EQ(shown, std::string(80, ' ')) << c.name << ", line " << at;
        continue;
      }
      EXPECT_EQ(shown.substr(0, 7).find("row " + std::to_string(row)), 0u) << c.name << ", line " << at;
      EXPECT_EQ(terminal.CellAt(1, at).foreground, Vga(10)) << c.name;
      if (row == 25) {
        EXPECT_EQ(terminal.CellAt(40, at).background, Vga(1)) << c.name;
      }
    }
    EXPECT_EQ(terminal.CursorRow(), int(c.lines.size()) + 1) << c.name << ": the prompt goes right below";
  }
  // Cut to a narrower terminal, never wrapped.
  TestPage page;
  page.Write(1, 1, std::string(80, 'x'), 0x07);
  ScreenRenderer renderer(ColourDepth::TrueColour);
  VirtualTerminal terminal(60, 10);
  terminal.Write(renderer.FinalPage(page.State(), TerminalSize{60, 10}));
  EXPECT_EQ(terminal.RowText(1), std::string(60, 'x'));
  EXPECT_EQ(terminal.RowText(2), std::string(60, ' '));
}

// The credits page as the program leaves it (the credits in light grey on row 2, the status row in
// light green on row 25), in a terminal whose own colours are black on white: every cell left
// behind, the blank line between them too, shows the page's colours, not the terminal's.
TEST(ScreenRenderer, TheFinalPageKeepsItsColoursOnALightTerminal) {
  TestPage page;
  page.Write(1, 2, "%% coded by ombrastelle/halcyrex.", 0x07);
  page.Write(1, 25, " ( quorvale ) ", 0x0A);
  page.cursorRow = 25;
  page.cursorShown = true;
  for (ColourDepth depth : {ColourDepth::TrueColour, ColourDepth::Indexed256, ColourDepth::Ansi16}) {
    ScreenRenderer renderer(depth);
    VirtualTerminal terminal(80, 10);
    terminal.SetDefaultColours(0x000000, 0xFFFFFF);
    terminal.Write(renderer.FinalPage(page.State(), TerminalSize{80, 10}));
    const char* name = depth == ColourDepth::TrueColour ? "24-bit" : depth == ColourDepth::Indexed256 ? "256" : "16";
    for (int line = 1; line <= 3; ++line) {
      for (int column = 1; column <= 80; ++column) {
        VirtualTerminal::Cell cell = terminal.CellAt(column, line);
        ASSERT_FALSE(cell.background.isDefault) << name << ": line " << line << ", column " << column;
        ASSERT_EQ(std::tie(cell.background.red, cell.background.green, cell.background.blue), std::make_tuple(0, 0, 0))
            << name << ": line " << line << ", column " << column;
      }
    }
    VirtualTerminal::Cell credits = terminal.CellAt(1, 1), status = terminal.CellAt(4, 3);
    EXPECT_FALSE(credits.foreground.isDefault) << name << ": the credits in a colour of their own";
    EXPECT_FALSE(status.foreground.isDefault) << name;
    if (depth == ColourDepth::TrueColour) {
      EXPECT_EQ(credits.foreground, Vga(7)) << "the credits in light grey";
      EXPECT_EQ(status.foreground, Vga(10)) << "the status row in light green";
    }
    EXPECT_TRUE(terminal.CellAt(1, 4).background.isDefault) << name << ": the prompt's line is the terminal's own";
  }
}

TEST(ScreenRenderer, SynchronizedOutputWrapsEachFrame) {
  TestPage page;
  page.Write(1, 1, "frame", 0x07);
  ScreenRenderer renderer(ColourDepth::TrueColour);
  renderer.UseSynchronizedOutput(true);
  std::string out = renderer.Frame(page.State(), TerminalSize{80, 25}, 0);
  EXPECT_EQ(out.rfind("\x1b[?2026h", 0), 0u);
  EXPECT_EQ(out.substr(out.size() - 8), "\x1b[?2026l");
  EXPECT_EQ(renderer.Frame(page.State(FrameNs), TerminalSize{80, 25}, FrameNs), "") << "no empty frames";
}

TEST(ScreenRenderer, AMonochromeDisplayShowsGreysAndUnderline) {
  TestPage page;
  page.Put(1, 1, 'U', 0x01);  // underline
  page.Put(2, 1, 'B', 0x0F);  // bright
  page.Put(3, 1, 'R', 0x70);  // reverse
  page.monochrome = true;
  ScreenRenderer renderer(ColourDepth::TrueColour);
  VirtualTerminal terminal(80, 25);
  terminal.Write(renderer.Frame(page.State(), TerminalSize{80, 25}, 0));
  EXPECT_TRUE(terminal.CellAt(1, 1).underline);
  EXPECT_FALSE(terminal.CellAt(2, 1).underline);
  EXPECT_EQ(terminal.CellAt(2, 1).foreground, Vga(15));
  EXPECT_EQ(terminal.CellAt(3, 1).foreground, Vga(0));
  EXPECT_EQ(terminal.CellAt(3, 1).background, Vga(7));
}

}  // namespace
