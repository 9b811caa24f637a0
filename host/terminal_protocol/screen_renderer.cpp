#include "host/terminal_protocol/screen_renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/terminal_protocol/decimal_text.h"
#include "host/text/utf8.h"

namespace {

const int NormalRows = 25;
const int MaxGap = 3;  // unchanged cells between two changes that are cheaper to send than a new position

const CellLook TerminalDefault{U' ', -1, -1, false, false};
// A bulletin board's terminal has no colours of its own: erased, it is light grey on black.
const CellLook BbsDefault{U' ', 7, 0, false, false};

void AppendPosition(std::string& out, int row, int column) {  // both from 1
  out += "\x1b[";
  AppendDecimal(out, row);
  out += ';';
  AppendDecimal(out, column);
  out += 'H';
}

void AppendColumn(std::string& out, int column) {
  out += "\x1b[";
  AppendDecimal(out, column);
  out += 'G';
}

// A cell's look, with the pen changed to it first. Whether its glyph is one the terminal might draw
// wide, so that the next cell needs a position of its own.
bool AppendCell(std::string& out, CellLook& pen, const CellLook& look, ColourDepth depth, Charset charset) {
  AppendPenChange(out, pen, look, depth);
  pen = look;
  return AppendGlyph(out, look.glyph, charset);
}

// Whether a row (from 0) of the page has nothing to see on it, blinking or not.
bool RowIsBlank(const DisplayState& display, int row, ColourDepth depth) {
  DisplayState unblinked = display;
  unblinked.blinkVisible = true;
  for (int column = 0; column < display.columns; ++column) {
    const uint8_t* cell = display.page + (row * display.columns + column) * 2;
    if (!BlankLook(LookOf(cell[0], cell[1], unblinked, depth))) return false;
  }
  return true;
}

// The last row (from 0) of the page with anything to see on it, blinking or not; -1 if none.
int LastRowWithContent(const DisplayState& display, ColourDepth depth) {
  for (int row = display.rows - 1; row >= 0; --row)
    if (!RowIsBlank(display, row, depth)) return row;
  return -1;
}

// The terminal's size, or where it is not known one that fits the page.
TerminalSize GridFor(const DisplayState& display, TerminalSize size) {
  if (size.columns > 0 && size.rows > 0) return size;
  return TerminalSize{display.columns, std::max(display.rows, NormalRows)};
}

// Which view a terminal of this size allows for the page.
ScreenRenderer::View ViewThatFits(const DisplayState& display, TerminalSize grid) {
  if (grid.columns >= display.columns && grid.rows >= display.rows) return ScreenRenderer::View::Page;
  if (grid.columns >= display.columns && display.rows > NormalRows && grid.rows >= NormalRows)
    return ScreenRenderer::View::Scrolling;
  return ScreenRenderer::View::Notice;
}

size_t PageBytes(const DisplayState& display) { return size_t(display.rows) * display.columns * 2; }

// Whether, after an unchanged cell at column, another change follows within a short gap of unchanged
// plain cells: sending those again is then cheaper than a new position.
bool ChangeFollowsShortGap(const CellLook* want, const CellLook* have, int column, int columns) {
  int next = column;
  while (next < columns && next - column < MaxGap && want[next] == have[next] && want[next].glyph < 0x80) ++next;
  return next < columns && want[next] != have[next];
}

// A text in lines of at most width characters, broken at spaces; a word longer than a line is
// broken where the line ends. An empty text is one empty line.
std::vector<std::u32string> WrapToWidth(const std::u32string& text, int width) {
  const size_t most = size_t(std::max(width, 1));
  std::vector<std::u32string> lines;
  std::u32string line;
  for (size_t at = 0; at < text.size();) {
    size_t end = std::min(text.find(U' ', at), text.size());
    std::u32string word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() <= most) {
      line += U' ';
      line += word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    for (; word.size() > most; word.erase(0, most)) lines.push_back(word.substr(0, most));
    line = word;
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

const CellLook& ScreenRenderer::Blank() const { return depth_ == ColourDepth::AnsiBbs ? BbsDefault : TerminalDefault; }

int ScrolledTop(uint64_t elapsedNs, int lastTop, const ScrollTiming& timing) {
  if (lastTop <= 0) return 0;
  uint64_t travel = uint64_t(lastTop) * timing.rowNs;
  uint64_t t = elapsedNs % (2 * timing.holdNs + 2 * travel);
  if (t < timing.holdNs) return 0;
  t -= timing.holdNs;
  if (t < travel) return int(t / timing.rowNs);
  t -= travel;
  if (t < timing.holdNs) return lastTop;
  t -= timing.holdNs;
  return std::max(0, lastTop - int(t / timing.rowNs));
}

// The notice's sentences wrapped to the terminal's width and centred; where even that is too tall,
// the blank line goes, then the lines that do not fit below.
void ScreenRenderer::ComposeNotice(const DisplayState& display, TerminalSize size) {
  std::fill(grid_.begin(), grid_.end(), Blank());
  char needed[96], there[96];
  std::snprintf(needed, sizeof needed, "quorvale needs a terminal of %d×%d characters;", display.columns,
                std::max(display.rows, NormalRows));
  std::snprintf(there, sizeof there, "this one has %d×%d.", size.columns, size.rows);
  const std::string sentences[] = {needed, there, "", "Make the window larger:", "the advertisement goes on meanwhile."};
  std::vector<std::u32string> lines;
  for (const std::string& sentence : sentences)
    for (std::u32string& line : WrapToWidth(DecodeUtf8(sentence), gridColumns_)) lines.push_back(std::move(line));
  if (int(lines.size()) > gridRows_)
    lines.erase(std::remove(lines.begin(), lines.end(), std::u32string()), lines.end());
  const int count = int(lines.size());
  int first = std::max(0, (gridRows_ - count) / 2);
  for (int i = 0; i < count && first + i < gridRows_; ++i) {
    int width = std::min(int(lines[i].size()), gridColumns_);
    int left = (gridColumns_ - width) / 2;
    for (int k = 0; k < width; ++k) grid_[(first + i) * gridColumns_ + left + k].glyph = lines[i][k];
  }
}

void ScreenRenderer::ComposeRow(const DisplayState& display, int row) {
  CellLook* looks = &grid_[size_t(row) * gridColumns_];
  std::fill(looks, looks + gridColumns_, Blank());
  int pageRow = last_.top + row;
  if (pageRow >= display.rows) return;
  int columns = std::min(display.columns, gridColumns_);
  const uint8_t* cells = display.page + pageRow * display.columns * 2;
  for (int column = 0; column < columns; ++column) looks[column] = LookOf(cells[column * 2], cells[column * 2 + 1], display, depth_);
}

void ScreenRenderer::Compose(const DisplayState& display) {
  std::fill(grid_.begin(), grid_.end(), Blank());
  int visibleRows = view_ == View::Scrolling ? gridRows_ - 1 : std::min(display.rows, gridRows_);
  for (int row = 0; row < visibleRows; ++row) ComposeRow(display, row);
  if (view_ != View::Scrolling) return;
  // The hint bar, in the terminal's own colours reversed.
  char hint[160];
  std::snprintf(hint, sizeof hint,
                " rows %d–%d of %d, scrolling · a window of %d×%d shows all of it ",
                last_.top + 1, last_.top + visibleRows, display.rows, display.columns, display.rows);
  std::u32string text = DecodeUtf8(hint);
  int bar = (gridRows_ - 1) * gridColumns_;
  for (int column = 0; column < gridColumns_; ++column) {
    CellLook& look = grid_[bar + column];
    look.reverse = true;
    if (column < int(text.size())) look.glyph = text[column];
  }
}

std::string ScreenRenderer::Frame(const DisplayState& display, TerminalSize size, uint64_t nowNs) {
  TerminalSize grid = GridFor(display, size);
  bool viewChanged = TakeView(ViewThatFits(display, grid), display.rows, nowNs);
  Inputs inputs = InputsOf(display, grid, nowNs);
  bool onlyPageRows = !viewChanged && OnlyPageRowsCanChange(display, inputs);
  bool pageChanged = MarkChangedRows(display, grid.rows, onlyPageRows);
  if (!repaint_ && !viewChanged && !pageChanged && inputs.SameLayout(last_) && inputs.SameCursor(last_))
    return std::string();
  Remember(std::move(inputs), display);

  std::string out;
  if (synchronized_) out += "\x1b[?2026h";
  size_t bodyStart = out.size();
  ResizeGrid(grid);
  if (repaint_) ClearTerminal(out);
  ComposeView(display, size, onlyPageRows);
  bool wrote = SendChangedRows(out);
  SendCursor(out, display, wrote);
  if (out.size() == bodyStart) return std::string();
  if (synchronized_) out += "\x1b[?2026l";
  return out;
}

// A scrolling view starts at its top when it begins, and again when the page's height changes.
bool ScreenRenderer::TakeView(View view, int pageRows, uint64_t nowNs) {
  if (view == View::Scrolling && (view_ != View::Scrolling || scrollingRows_ != pageRows)) {
    scrollStartNs_ = nowNs;
    scrollingRows_ = pageRows;
  }
  if (view != View::Scrolling) scrollingRows_ = 0;
  bool changed = view != view_;
  view_ = view;
  return changed;
}

ScreenRenderer::Inputs ScreenRenderer::InputsOf(const DisplayState& display, TerminalSize grid, uint64_t nowNs) const {
  Inputs inputs;
  inputs.pageRows = display.rows;
  inputs.pageColumns = display.columns;
  inputs.cursorColumn = display.cursorColumn;
  inputs.cursorRow = display.cursorRow;
  inputs.cursorShown = display.cursorShown;
  inputs.size = grid;
  inputs.blinkVisible = display.blinkVisible;
  if (view_ == View::Scrolling) {
    int visibleRows = grid.rows - 1;
    int lastTop = std::max(0, LastRowWithContent(display, depth_) + 1 - visibleRows);
    inputs.top = ScrolledTop(nowNs - scrollStartNs_, lastTop);
  }
  return inputs;
}

// Often only a few cells of the page changed (a slot of the status row): then only the rows that
// hold them are composed and compared again; the others stand as the terminal shows them. The
// layout takes in the terminal's size, which is the grid's since the last frame.
bool ScreenRenderer::OnlyPageRowsCanChange(const DisplayState& display, const Inputs& inputs) const {
  return !repaint_ && view_ == View::Page && last_.page.size() == PageBytes(display) && inputs.SameLayout(last_);
}

// Marks the grid rows to send: every one, or only those of page rows that differ from the last
// frame's page. Whether the page changed at all.
bool ScreenRenderer::MarkChangedRows(const DisplayState& display, int gridRows, bool onlyPageRows) {
  changedRows_.assign(size_t(std::max(gridRows, 0)), !onlyPageRows);
  if (last_.page.size() != PageBytes(display)) return true;
  bool pageChanged = false;
  const size_t rowBytes = size_t(display.columns) * 2;
  for (int row = 0; row < display.rows; ++row) {
    if (std::memcmp(display.page + row * rowBytes, last_.page.data() + row * rowBytes, rowBytes) == 0) continue;
    pageChanged = true;
    if (row < gridRows) changedRows_[size_t(row)] = true;
  }
  return pageChanged;
}

// Keeps this frame's inputs and a copy of its page, in the last page's memory.
void ScreenRenderer::Remember(Inputs inputs, const DisplayState& display) {
  inputs.page.swap(last_.page);
  inputs.page.assign(display.page, display.page + PageBytes(display));
  last_ = std::move(inputs);
}

void ScreenRenderer::ResizeGrid(TerminalSize grid) {
  if (grid.columns == gridColumns_ && grid.rows == gridRows_) return;
  gridColumns_ = grid.columns;
  gridRows_ = grid.rows;
  grid_.assign(size_t(gridColumns_) * gridRows_, Blank());
  repaint_ = true;
}

// Erased in the terminal's own colours, the screen is known again: blank, with the pen reset.
void ScreenRenderer::ClearTerminal(std::string& out) {
  out += "\x1b[0m\x1b[2J";
  shown_.assign(grid_.size(), Blank());
  pen_ = Blank();
  cursorKnown_ = false;
  repaint_ = false;
}

void ScreenRenderer::ComposeView(const DisplayState& display, TerminalSize size, bool onlyPageRows) {
  if (view_ == View::Notice) {
    ComposeNotice(display, size);
  } else if (!onlyPageRows) {
    Compose(display);
  } else {
    for (int row = 0; row < std::min(display.rows, gridRows_); ++row)
      if (changedRows_[size_t(row)]) ComposeRow(display, row);
  }
}

// The marked rows' cells that differ from what the terminal shows. Whether anything was sent.
bool ScreenRenderer::SendChangedRows(std::string& out) {
  bool wrote = false;
  for (int row = 0; row < gridRows_; ++row)
    if (changedRows_[size_t(row)]) wrote |= SendRowChanges(out, row);
  return wrote;
}

// Each run of changes in a row is sent from one position; positioned absolutely, since some code
// page 437 glyphs render wide in some terminals. Whether anything was sent.
bool ScreenRenderer::SendRowChanges(std::string& out, int row) {
  const CellLook* want = &grid_[size_t(row) * gridColumns_];
  CellLook* have = &shown_[size_t(row) * gridColumns_];
  bool wrote = false;
  int column = 0;
  while (column < gridColumns_) {
    if (want[column] == have[column]) {
      ++column;
      continue;
    }
    AppendPosition(out, row + 1, column + 1);
    wrote = true;
    column = SendRun(out, want, have, column);
  }
  return wrote;
}

// The run of changes from column on, carried on over short gaps of unchanged plain cells; returns
// the column after it.
int ScreenRenderer::SendRun(std::string& out, const CellLook* want, CellLook* have, int column) {
  bool placeNext = false;
  for (; column < gridColumns_; ++column) {
    if (want[column] == have[column] && !ChangeFollowsShortGap(want, have, column, gridColumns_)) break;
    if (placeNext) AppendColumn(out, column + 1);
    placeNext = AppendCell(out, pen_, want[column], depth_, charset_);
    have[column] = want[column];
  }
  return column;
}

// The cursor, shown where the machine has it when the page is on screen, else hidden. Anything
// written moved the terminal's cursor, so it is placed again after that.
void ScreenRenderer::SendCursor(std::string& out, const DisplayState& display, bool wrote) {
  int column = display.cursorColumn, row = display.cursorRow - last_.top;
  bool show = CursorInView(display, column, row);
  if (show) {
    if (wrote || !cursorKnown_ || !cursorVisible_ || column != cursorColumn_ || row != cursorRow_)
      AppendPosition(out, row, column);
    if (!cursorKnown_ || !cursorVisible_) out += "\x1b[?25h";
    cursorColumn_ = column;
    cursorRow_ = row;
  } else if (!cursorKnown_ || cursorVisible_) {
    out += "\x1b[?25l";
  }
  cursorVisible_ = show;
  cursorKnown_ = true;
}

// Whether the cursor, at a column and a row of the terminal (both from 1), falls on the shown page.
bool ScreenRenderer::CursorInView(const DisplayState& display, int column, int row) const {
  return view_ == View::Page && display.cursorShown && column >= 1 && column <= display.columns && row >= 1 &&
         row <= std::min(display.rows, gridRows_) && column <= gridColumns_;
}

std::string ScreenRenderer::FinalPage(const DisplayState& display, TerminalSize size) const {
  // The rows from the first with something on it to the last (or to the cursor, where it shows),
  // each run of blank rows between them told by one blank line.
  int first = -1, last = -1;
  for (int row = 0; row < display.rows; ++row) {
    if (RowIsBlank(display, row, depth_)) continue;
    if (first < 0) first = row;
    last = row;
  }
  if (display.cursorShown && display.cursorRow >= 1 && display.cursorRow <= display.rows) {
    first = first < 0 ? display.cursorRow - 1 : std::min(first, display.cursorRow - 1);
    last = std::max(last, display.cursorRow - 1);
  }
  int columns = size.columns > 0 ? std::min(size.columns, display.columns) : display.columns;
  std::string out = "\r";  // the rows' positions are absolute from the left edge
  bool afterBlank = false;
  for (int row = std::max(first, 0); row <= last; ++row) {
    bool blank = RowIsBlank(display, row, depth_);
    if (blank && afterBlank) continue;
    afterBlank = blank;
    // Every cell carries the page's own background, its black too, so that the page keeps its
    // colours on a light terminal as on a dark one (light grey on the terminal's white would not
    // be read). Only cells in the terminal's own colours (the monochrome look) are left unwritten
    // at the end of a row.
    std::vector<CellLook> looks;
    for (int column = 0; column < columns; ++column) {
      const uint8_t* cell = display.page + (row * display.columns + column) * 2;
      looks.push_back(LookOf(cell[0], cell[1], display, depth_));
    }
    while (!looks.empty() && BlankLook(looks.back()) && looks.back().background < 0) looks.pop_back();
    CellLook pen = TerminalDefault;
    bool placeNext = false;
    for (size_t column = 0; column < looks.size(); ++column) {
      if (placeNext) AppendColumn(out, int(column) + 1);
      placeNext = AppendCell(out, pen, looks[column], depth_, charset_);
    }
    out += "\x1b[0m\r\n";
  }
  return out;
}
