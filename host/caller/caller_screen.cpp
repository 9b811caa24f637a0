#include "host/caller/caller_screen.h"

#include <errno.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/caller/ansi_music.h"
#include "host/caller/caller_pacer.h"
#include "host/caller/caller_questions.h"
#include "host/caller/cterm_font.h"
#include "host/caller/plain_page.h"
#include "host/caller/telnet_line.h"
#include "host/live/second_break.h"
#include "host/live/live_host.h"

namespace {

const char AutowrapOff[] = "\x1b[?7l";  // the last cell of the last row is written without a scroll
const char AutowrapOn[] = "\x1b[?7h";

// The height of a CTerm terminal's character cells at so many rows: its 80x25 mode has 8x16 cells,
// 80x28 8x14, 80x43 and 80x50 8x8.
int CtermCellHeight(int rows) { return rows <= 25 ? 16 : rows <= 34 ? 14 : 8; }

bool BlankCell(const uint8_t* cell) {
  bool blankGlyph = cell[0] == ' ' || cell[0] == 0 || cell[0] == 0xFF;
  return blankGlyph && (cell[1] & 0x70) == 0;
}

// The last row (from 1) with anything on it, or the cursor's where it shows; 0 for a blank page.
int LastRowWritten(const DisplayState& display) {
  for (int row = display.rows; row >= 1; --row) {
    if (display.cursorShown && display.cursorRow == row) return row;
    const uint8_t* cells = display.page + (row - 1) * display.columns * 2;
    for (int column = 0; column < display.columns; ++column)
      if (!BlankCell(cells + column * 2)) return row;
  }
  return 0;
}

// Whether the line has something for the screen now: the caller sent something, hung up, or the call
// was asked to stop (the wake descriptor is readable). A quiet line is not read: an idle call's frame
// then costs one look at its line, as a frame in the terminal does.
bool LineStirred(const CallerLine& line) {
  pollfd wake{line.WakeFd(), POLLIN, 0};
  return poll(&wake, 1, 0) > 0 && (wake.revents & (POLLIN | POLLHUP | POLLERR));
}

class CallerScreen : public FrontEnd {
 public:
  CallerScreen(CallerLine& line, const CallerAnswers& answers, uint64_t stalledLineUs, bool plainText)
      : line_(line),
        terminal_(answers.terminal),
        renderer_(terminal_.depth, terminal_.charset),
        typedWhileAsked_(answers.typed),
        stalledLineUs_(stalledLineUs),
        plainText_(plainText) {
    decoder_.UseForms(terminal_.keys);
  }

  void TakeInput(uint64_t nowUs, FrontEndInput& input) override {
    bool stirred = LineStirred(line_);
    if (line_.HungUp() || (stirred && line_.StopAsked()) || Stalled(nowUs)) {
      input.stop = true;
      return;
    }
    std::vector<KeyStroke> keys;
    keys.swap(typedWhileAsked_);
    std::vector<TerminalInput> inputs;
    if (stirred) decoder_.Feed(line_.ReadTyped(), nowUs, inputs);
    decoder_.Settle(nowUs, inputs);
    for (const TerminalInput& terminalInput : inputs)
      if (terminalInput.kind == TerminalInput::Kind::Key) keys.push_back(terminalInput.key);
    for (const KeyStroke& key : keys) {
      if (breaks_.EndsRun(key)) {
        input.stop = true;
        return;
      }
      input.keys.push_back(key);
    }
    CallerLine::Terminal facts = line_.TerminalFacts();
    if (facts.columns > 0 && facts.rows > 0) terminal_.size = TerminalSize{facts.columns, facts.rows};
  }

  void ShowFrame(const DisplayState& display, uint64_t nowNs) override {
    line_.Flush();
    if (line_.Pending() > 0) return;  // the caller has not taken the last frame yet
    Draw(display, nowNs);
  }

  void ShowLastPage(const DisplayState& display, uint64_t nowNs) override {
    if (plainText_) {
      line_.Send(plain_.LastPage(display));  // ends in CR LF: the board writes on the row below
      return;
    }
    Draw(display, nowNs);
    line_.Send(Farewell(display));
  }

  int WakeFd() const override { return line_.WakeFd(); }
  bool WaitsOnTime() const override { return decoder_.Waiting() || !typedWhileAsked_.empty(); }

  bool Cterm() const { return terminal_.cterm; }
  // The caller took nothing of what waited for the time a caller may.
  bool StalledOut() const { return stalled_; }
  // The caller pressed Ctrl-C a second time before the program acted on the first.
  bool BrokenOff() const { return breaks_.Insisted(); }

 private:
  // Whether the line has taken nothing of what waits for that time. What waits only shrinks as
  // the line takes it, and a frame is queued only when nothing waits: any change is the caller
  // reading.
  bool Stalled(uint64_t nowUs) {
    size_t pending = line_.Pending();
    if (pending == 0 || pending != stalledPending_) {
      stalledPending_ = pending;
      stalledSinceUs_ = nowUs;
    }
    stalled_ = pending > 0 && nowUs - stalledSinceUs_ >= stalledLineUs_;
    return stalled_;
  }

  void Draw(const DisplayState& display, uint64_t nowNs) {
    if (plainText_) {
      std::string page = plain_.Frame(display, nowNs);
      if (!page.empty()) line_.Send(page);
      return;
    }
    std::string out;
    if (!started_) out += AutowrapOff;
    started_ = true;
    out += FontChange(display);
    out += renderer_.Frame(display, terminal_.size, nowNs);
    if (!out.empty()) line_.Send(out);
  }

  // At a CTerm caller's, the program's own character set where the program loaded one that the
  // terminal's cells fit, else the terminal's own code page 437; loaded again only when it changed.
  std::string FontChange(const DisplayState& display) {
    if (!terminal_.cterm) return std::string();
    bool own = display.characterSet == CharacterSet::User && display.glyphs &&
               display.glyphHeight == CtermCellHeight(terminal_.size.rows);
    std::string out;
    if (own && !SameGlyphs(display)) {
      out += CtermFontUpload(CtermProgramFontSlot, display.glyphs, display.glyphHeight, display.glyphStride);
      KeepGlyphs(display);
      selected_ = -1;
    }
    int wanted = own ? CtermProgramFontSlot : CtermRomFontSlot;
    if (wanted != selected_) {
      out += CtermFontSelection(wanted);
      selected_ = wanted;
      renderer_.RepaintAll();  // what stands was written in the font before
    }
    return out;
  }

  // Whether the card's glyphs are those uploaded last. At every frame: one comparison of the set as
  // the card holds it, and glyph by glyph (what lies between the glyphs is not uploaded) only when
  // that finds a difference.
  bool SameGlyphs(const DisplayState& display) {
    if (uploadedHeight_ != display.glyphHeight || uploadedStride_ != display.glyphStride) return false;
    size_t bytes = size_t(256 * display.glyphStride);
    if (std::memcmp(uploaded_.data(), display.glyphs, bytes) == 0) return true;
    for (int code = 0; code < 256; ++code) {
      size_t at = size_t(code * display.glyphStride);
      if (std::memcmp(&uploaded_[at], display.glyphs + at, size_t(display.glyphHeight)) != 0) return false;
    }
    std::memcpy(uploaded_.data(), display.glyphs, bytes);  // only what lies between them changed
    return true;
  }

  void KeepGlyphs(const DisplayState& display) {
    uploadedHeight_ = display.glyphHeight;
    uploadedStride_ = display.glyphStride;
    uploaded_.assign(display.glyphs, display.glyphs + 256 * display.glyphStride);
  }

  std::string Farewell(const DisplayState& display) const {
    std::string out = "\x1b[0m";
    if (terminal_.cterm && selected_ != CtermRomFontSlot) out += CtermFontSelection(CtermRomFontSlot);
    int rows = terminal_.size.rows;
    int last = std::min(LastRowWritten(display), rows);
    char position[32];
    if (last < rows) {
      std::snprintf(position, sizeof position, "\x1b[%d;1H", last + 1);
      out += position;
    } else {
      std::snprintf(position, sizeof position, "\x1b[%d;1H\r\n", rows);
      out += position;
    }
    out += "\x1b[?25h";
    out += AutowrapOn;
    return out;
  }

  CallerLine& line_;
  CallerTerminal terminal_;
  ScreenRenderer renderer_;
  KeyDecoder decoder_;
  std::vector<KeyStroke> typedWhileAsked_;  // while the terminal was asked what it is: for the first frame
  const uint64_t stalledLineUs_;
  SecondBreak breaks_;
  bool started_ = false;
  size_t stalledPending_ = 0;  // what waited when the line last took something
  uint64_t stalledSinceUs_ = 0;
  bool stalled_ = false;
  int selected_ = -1;  // the font slot selected, -1 before any
  std::vector<uint8_t> uploaded_;  // the glyphs uploaded last, as the card held them
  int uploadedHeight_ = 0, uploadedStride_ = 0;
  bool plainText_;
  PlainPage plain_;
};

// The speaker as music at a CTerm caller's while the line keeps up; nothing for others.
class CallerMusic : public SpeakerSink {
 public:
  CallerMusic(CallerLine& line, bool enabled) : line_(line), enabled_(enabled) {}
  void Feed(const std::vector<SpeakerChange>& changes, uint64_t nowNs) override {
    if (!enabled_) return;
    std::string music = music_.Take(changes, nowNs);
    if (music.empty()) return;
    if (line_.Pending() > 0) {
      music_.Dropped();
      return;
    }
    line_.Send(music);
  }

 private:
  CallerLine& line_;
  bool enabled_;
  AnsiMusic music_;
};

// The last page kept on the caller's screen for up to holdMs, while what is pending goes out; a key,
// the hang-up or a stop request ends the wait.
void HoldLastPage(CallerLine& line, int holdMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs);
  while (!line.HungUp() && !line.StopAsked()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return;
    bool sending = line.Pending() > 0;
    pollfd watched[2] = {{line.WakeFd(), POLLIN, 0}, {sending ? line.SendFd() : -1, POLLOUT, 0}};
    if (poll(watched, 2, int(left)) < 0 && errno != EINTR) return;
    line.Flush();
    if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) && !line.ReadTyped().empty()) return;
  }
}

// Where the line tells no window size, a drop file's screen length counts when it is longer than the
// board's 25 rows (a page length shorter than that is a pager's setting, a row or two short of the
// screen, more often than a screen of its own).
void TakeScreenLength(CallerTerminal& terminal, const CallerLine& line, int screenRows) {
  CallerLine::Terminal facts = line.TerminalFacts();
  if (facts.columns > 0 && facts.rows > 0) return;
  if (screenRows > terminal.size.rows) terminal.size.rows = std::min(screenRows, TelnetLine::MaxRows);
}

}  // namespace

int ServeCallerScreen(CallerLine& line, void (*programEntry)(), const CallerScreenOptions& options) {
  CallerAnswers answers = AskCallerTerminal(line, options.charset, !options.plainText);
  if (line.HungUp()) return HungUpStatus;
  TakeScreenLength(answers.terminal, line, options.screenRows);
  CallerScreen screen(line, answers, options.stalledLineUs, options.plainText);
  CallerMusic music(line, screen.Cterm() && !options.mute);
  CallerPacer pacer(line);
  LiveHost live(options.run, screen, music, pacer);
  RunResult run = live.Run(programEntry);
  if (screen.StalledOut()) return StalledStatus;  // nothing more goes to a caller who takes nothing
  if (!line.HungUp()) live.ShowLastPage();
  if (live.StoppedByFrontEnd()) {
    if (screen.BrokenOff()) return BrokenOffStatus;
    return line.StopAsked() ? StopAskedStatus : HungUpStatus;
  }
  if (run.ended && options.holdLastPageMs > 0) HoldLastPage(line, options.holdLastPageMs);
  return run.ended ? run.exitCode : StoppedStatus;
}
