// The renderer's changes checked against its full redraws: for random pairs of pages, the bytes it
// sends to turn the first into the second, fed to a terminal emulator that shows the first page's
// full redraw, leave cell for cell the screen that a full redraw of the second gives.
#include "host/terminal_protocol/screen_renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "virtual_terminal.h"

namespace {

// Another seed can be tried with SCREEN_RENDERER_DIFF_SEED=n.
const uint32_t DefaultSeed = 1987;
const int PairsPerDepth = 200;

// A small alphabet, so that pages share many cells: blanks (the null and the no-break space among
// them), letters, line and block graphics, the glyphs of control codes, and codes that would start a
// control sequence if sent raw.
const uint8_t Codes[] = {0x00, ' ', 'A', 'x', 0x01, 0x07, 0x0D, 0x1B, 0x1E, 0x7F,
                         0x9B, 0xB1, 0xC4, 0xCD, 0xDB, 0xE1, 0xFF};
// Attributes plain, bright, blinking and both, black on black, reversed, and the monochrome underline.
const uint8_t Attributes[] = {0x00, 0x01, 0x07, 0x08, 0x0F, 0x1E, 0x4A, 0x70, 0x8E, 0x9F, 0xF4, 0x87};

const TerminalSize Sizes[] = {
    {80, 25},   // the page; a 50-row page scrolls over the hint bar
    {80, 50},   // the 50-row page whole, the 25-row page over blank rows
    {100, 30},  // larger than the page
    {70, 30},   // too narrow: the notice
};

const ColourDepth Depths[] = {ColourDepth::TrueColour, ColourDepth::Indexed256, ColourDepth::Ansi16};
const char* const DepthNames[] = {"24-bit", "256 colours", "16 colours"};

class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  // Not std::uniform_int_distribution, whose numbers differ between standard libraries.
  int Below(int count) { return int(engine_() % uint32_t(count)); }
  bool OneIn(int count) { return Below(count) == 0; }
  template <typename T, size_t N>
  T Of(const T (&items)[N]) { return items[Below(int(N))]; }

 private:
  std::mt19937 engine_;
};

// A page with the card's phases and cursor, as one frame's display state carries them.
struct Page {
  int rows = 25;
  std::vector<uint8_t> bytes;
  bool blinkVisible = true, monochrome = false;
  bool cursorShown = false;
  int cursorColumn = 1, cursorRow = 1;

  DisplayState State() const {
    DisplayState state;
    state.rows = rows;
    state.page = bytes.data();
    state.blinkVisible = blinkVisible;
    state.monochrome = monochrome;
    state.cursorShown = cursorShown;
    state.cursorColumn = cursorColumn;
    state.cursorRow = cursorRow;
    return state;
  }
};

void PutRandomCell(Page& page, Random& random) {
  size_t cell = size_t(random.Below(page.rows * 80)) * 2;
  page.bytes[cell] = random.Of(Codes);
  page.bytes[cell + 1] = random.Of(Attributes);
}

void MoveCursorAtRandom(Page& page, Random& random) {
  page.cursorShown = !random.OneIn(3);
  page.cursorColumn = 1 + random.Below(80);
  page.cursorRow = 1 + random.Below(page.rows);
}

// Runs of one attribute, as the program writes them, with random characters in them.
Page RandomPage(Random& random, int rows) {
  Page page;
  page.rows = rows;
  page.bytes.resize(size_t(rows) * 160);
  uint8_t attribute = 0x07;
  for (size_t cell = 0; cell < page.bytes.size(); cell += 2) {
    if (random.OneIn(12)) attribute = random.Of(Attributes);
    page.bytes[cell] = random.Of(Codes);
    page.bytes[cell + 1] = attribute;
  }
  page.blinkVisible = !random.OneIn(2);
  page.monochrome = random.OneIn(8);
  MoveCursorAtRandom(page, random);
  return page;
}

Page WithFewCellsChanged(Page page, Random& random) {
  for (int cells = 1 + random.Below(4); cells > 0; --cells) PutRandomCell(page, random);
  if (random.OneIn(3)) MoveCursorAtRandom(page, random);
  return page;
}

// The other page height (the 50-row mode set or left), its rows in common kept as they were.
Page InTheOtherMode(const Page& page, Random& random) {
  Page other = RandomPage(random, page.rows == 25 ? 50 : 25);
  for (size_t i = 0; i < std::min(page.bytes.size(), other.bytes.size()); ++i) other.bytes[i] = page.bytes[i];
  return other;
}

enum class PairKind { Unrelated, FewCells, BlinkPhase, Unchanged, ModeChange };
const char* const PairKindNames[] = {"unrelated pages", "a few cells changed", "the blink phase changed",
                                     "nothing changed", "the 25/50-row mode changed"};

struct PagePair {
  PairKind kind;
  Page first, second;
  uint64_t firstNs, secondNs;  // the second frame later, so that a scrolling view may have moved
};

PagePair RandomPair(Random& random) {
  PagePair pair;
  pair.kind = PairKind(random.Below(5));
  pair.first = RandomPage(random, random.OneIn(3) ? 50 : 25);
  switch (pair.kind) {
    case PairKind::Unrelated: pair.second = RandomPage(random, pair.first.rows); break;
    case PairKind::FewCells: pair.second = WithFewCellsChanged(pair.first, random); break;
    case PairKind::BlinkPhase:
      pair.second = pair.first;
      pair.second.blinkVisible = !pair.first.blinkVisible;
      break;
    case PairKind::Unchanged: pair.second = pair.first; break;
    case PairKind::ModeChange: pair.second = InTheOtherMode(pair.first, random); break;
  }
  pair.firstNs = uint64_t(random.Below(20000)) * 1000000;
  pair.secondNs = pair.firstNs + uint64_t(random.Below(10000)) * 1000000;
  return pair;
}

std::string Describe(const VirtualTerminal::Colour& colour) {
  std::ostringstream text;
  if (colour.isDefault) text << "default ";
  if (colour.index >= 0) text << "index " << colour.index << " ";
  text << "rgb " << colour.red << "," << colour.green << "," << colour.blue;
  return text.str();
}

std::string Describe(const VirtualTerminal::Cell& cell) {
  return "'" + cell.text + "' on " + Describe(cell.background) + ", in " + Describe(cell.foreground) +
         (cell.underline ? ", underlined" : "") + (cell.reverse ? ", reversed" : "");
}

bool SameCell(const VirtualTerminal::Cell& a, const VirtualTerminal::Cell& b) {
  return a.text == b.text && a.foreground == b.foreground && a.background == b.background &&
         a.underline == b.underline && a.reverse == b.reverse;
}

// Where the screen the changes left differs from the full redraw's: the first cell, or the cursor;
// empty when they are the same.
std::string FirstDifference(const VirtualTerminal& changed, const VirtualTerminal& redrawn) {
  for (int row = 1; row <= redrawn.Rows(); ++row)
    for (int column = 1; column <= redrawn.Columns(); ++column) {
      VirtualTerminal::Cell got = changed.CellAt(column, row), want = redrawn.CellAt(column, row);
      if (SameCell(got, want)) continue;
      return "at " + std::to_string(column) + "," + std::to_string(row) + ": " + Describe(got) +
             "; a full redraw shows " + Describe(want);
    }
  if (changed.CursorVisible() != redrawn.CursorVisible()) return "the cursor's visibility";
  if (redrawn.CursorVisible() &&
      (changed.CursorColumn() != redrawn.CursorColumn() || changed.CursorRow() != redrawn.CursorRow()))
    return "the cursor at " + std::to_string(changed.CursorColumn()) + "," + std::to_string(changed.CursorRow()) +
           "; a full redraw has it at " + std::to_string(redrawn.CursorColumn()) + "," +
           std::to_string(redrawn.CursorRow());
  return std::string();
}

// What went wrong with one pair, or empty.
std::string CheckPair(const PagePair& pair, ColourDepth depth, TerminalSize size) {
  ScreenRenderer renderer(depth);
  VirtualTerminal changed(size.columns, size.rows);
  changed.Write(renderer.Frame(pair.first.State(), size, pair.firstNs));
  std::string changes = renderer.Frame(pair.second.State(), size, pair.secondNs);
  changed.Write(changes);

  // The second page redrawn whole by a renderer that never saw the first. Where the changes' scrolling
  // view began with the first page, this one begins at the same moment, with the second page, so
  // that both stand at the same row.
  ScreenRenderer redrawing(depth);
  if (pair.first.rows == pair.second.rows) {
    redrawing.Frame(pair.second.State(), size, pair.firstNs);
    redrawing.RepaintAll();
  }
  VirtualTerminal redrawn(size.columns, size.rows);
  redrawn.Write(redrawing.Frame(pair.second.State(), size, pair.secondNs));

  if (changes.find("\x1b[2J") != std::string::npos) return "the changes erase the whole screen";
  bool scrolling = renderer.LastView() == ScreenRenderer::View::Scrolling;  // which moves by itself
  if (pair.kind == PairKind::Unchanged && !scrolling && !changes.empty()) return "changes sent for the same page";
  return FirstDifference(changed, redrawn);
}

uint32_t Seed() {
  const char* text = std::getenv("SCREEN_RENDERER_DIFF_SEED");
  return text ? uint32_t(std::strtoul(text, nullptr, 10)) : DefaultSeed;
}

TEST(ScreenRendererChanges, TurnTheFirstPageIntoWhatAFullRedrawOfTheSecondShows) {
  const uint32_t seed = Seed();
  Random random(seed);
  int failures = 0;
  for (int index = 0; index < PairsPerDepth * 3 && failures < 5; ++index) {
    size_t depth = size_t(index % 3);
    TerminalSize size = random.Of(Sizes);
    PagePair pair = RandomPair(random);
    std::string wrong = CheckPair(pair, Depths[depth], size);
    if (wrong.empty()) continue;
    ++failures;
    ADD_FAILURE() << "seed " << seed << ", pair " << index << " (" << PairKindNames[int(pair.kind)] << ", "
                  << pair.first.rows << " to " << pair.second.rows << " rows, " << DepthNames[depth] << ", "
                  << size.columns << "x" << size.rows << "): " << wrong;
  }
}

}  // namespace
