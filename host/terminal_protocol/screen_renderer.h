// The page drawn into a terminal, frame by frame: only the cells that changed since the last frame
// are sent, each run of them positioned absolutely, since some code page 437 glyphs render wide in
// some terminals. Everything is repainted at the start, after a resize and after a stop.
//
// What is shown depends on the terminal's size:
// - the page at the top left when it fits;
// - a page taller than 25 rows (the 50-row mode) in a terminal of at least 80x25 that is too short
//   for it: as many rows as fit, scrolling slowly down and up again by itself, over a hint bar in
//   the last row that says which rows are shown and what size shows the whole page;
// - otherwise a notice of the size needed and the size there is, wrapped to the terminal's width,
//   until the terminal is larger.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/terminal_protocol/terminal_charset.h"
#include "host/terminal_protocol/terminal_colours.h"
#include "pc/virtual/machine_types.h"

struct TerminalSize {
  int columns = 0, rows = 0;  // 0: not known, taken to fit the page
  bool operator==(const TerminalSize&) const = default;
};

// The scrolling view of a tall page: it holds at the top, moves a row at a time to the last rows
// with something on them, holds there and moves back.
struct ScrollTiming {
  uint64_t holdNs = 3000000000ull;
  uint64_t rowNs = 250000000ull;
};
int ScrolledTop(uint64_t elapsedNs, int lastTop, const ScrollTiming& timing = ScrollTiming());

class ScreenRenderer {
 public:
  enum class View { Page, Scrolling, Notice };

  explicit ScreenRenderer(ColourDepth depth, Charset charset = Charset::Utf8) : depth_(depth), charset_(charset) {}

  void UseSynchronizedOutput(bool on) { synchronized_ = on; }
  void RepaintAll() { repaint_ = true; }

  // The bytes that bring the terminal from the last frame to this one; empty when nothing changed.
  // Blinking follows the card's phase in the display; nowNs paces the scrolling view.
  std::string Frame(const DisplayState& display, TerminalSize size, uint64_t nowNs);
  View LastView() const { return view_; }

  // The page as lines of text for the terminal's normal screen once the program has ended: a record
  // of what the PC leaves standing, for the scrollback. Its rows from the first with something on
  // it down to the last (or to the cursor's, where it shows), each run of blank rows between them as
  // one blank line; every cell in the page's own colours, its black background too, so that it reads
  // the same on a light terminal (only the monochrome look, in the terminal's own colours, leaves a
  // row's blank end unwritten); cut to the terminal's width, each row ending with the colours reset
  // and a line break, so the prompt comes right below.
  std::string FinalPage(const DisplayState& display, TerminalSize size) const;

 private:
  struct Inputs {
    std::vector<uint8_t> page;
    int pageRows = 0, pageColumns = 0;
    int cursorColumn = 0, cursorRow = 0;
    bool cursorShown = false;
    TerminalSize size;
    bool blinkVisible = true;
    int top = 0;
    bool SameLayout(const Inputs& other) const {
      return pageRows == other.pageRows && pageColumns == other.pageColumns && size == other.size &&
             blinkVisible == other.blinkVisible && top == other.top;
    }
    bool SameCursor(const Inputs& other) const {
      return cursorColumn == other.cursorColumn && cursorRow == other.cursorRow && cursorShown == other.cursorShown;
    }
  };

  // The steps of a frame, in their order.
  bool TakeView(View view, int pageRows, uint64_t nowNs);  // whether the view changed
  Inputs InputsOf(const DisplayState& display, TerminalSize grid, uint64_t nowNs) const;
  bool OnlyPageRowsCanChange(const DisplayState& display, const Inputs& inputs) const;
  bool MarkChangedRows(const DisplayState& display, int gridRows, bool onlyPageRows);
  void Remember(Inputs inputs, const DisplayState& display);
  void ResizeGrid(TerminalSize grid);
  void ClearTerminal(std::string& out);
  void ComposeView(const DisplayState& display, TerminalSize size, bool onlyPageRows);
  bool SendChangedRows(std::string& out);
  bool SendRowChanges(std::string& out, int row);
  int SendRun(std::string& out, const CellLook* want, CellLook* have, int column);
  void SendCursor(std::string& out, const DisplayState& display, bool wrote);
  bool CursorInView(const DisplayState& display, int column, int row) const;

  // An erased cell as the terminal shows it.
  const CellLook& Blank() const;

  void Compose(const DisplayState& display);
  void ComposeRow(const DisplayState& display, int row);
  void ComposeNotice(const DisplayState& display, TerminalSize size);

  ColourDepth depth_;
  Charset charset_;
  bool synchronized_ = false;
  bool repaint_ = true;

  View view_ = View::Page;
  int scrollingRows_ = 0;        // the page height the scrolling view was started for
  uint64_t scrollStartNs_ = 0;
  Inputs last_;
  int gridColumns_ = 0, gridRows_ = 0;
  std::vector<CellLook> grid_, shown_;  // what this frame wants, what the terminal shows
  std::vector<bool> changedRows_;       // of the grid, this frame
  CellLook pen_;
  bool cursorVisible_ = false, cursorKnown_ = false;
  int cursorColumn_ = 0, cursorRow_ = 0;
};
