// Which picture the terminal can show, found out by asking it, never by guessing from its name.
//
// The terminal was asked at the start for its device attributes (after its synchronized output),
// which every terminal that answers anything answers. Where it answers, it is asked a second round
// fenced the same way: kitty's graphics query (an image of one pixel, a=q, which stores nothing),
// its text area's and a cell's size in pixels (CSI 14 t, CSI 16 t), and the device attributes again.
// Whatever answers before that fence is the terminal's own: kitty's OK picks kitty's protocol, else
// attribute 4 of the first answer (sixel graphics) picks sixel, else text. A round not answered
// within AnswerTimeoutUs leaves it at text, and so does a terminal that answers nothing: it is never
// asked the second round, so it gets exactly the bytes a text terminal always got. Inside tmux or
// screen (TMUX, STY, or a TERM of theirs) the multiplexer answers for itself and passes no picture
// through to the terminal outside: it is not asked either. A protocol named by the person (kitty,
// sixel) is taken as said; only the pixel sizes are asked for then.
#pragma once

#include <cstdint>
#include <string>

#include "host/graphics/text_area.h"
#include "host/terminal_protocol/key_decoder.h"

enum class GraphicsChoice { Auto, Kitty, Sixel, Text };
enum class PictureProtocol { None, Kitty, Sixel };

// Whether the terminal is one of tmux's or screen's windows, by what they put in its environment
// (null pointers: not set).
bool InsideMultiplexer(const char* tmux, const char* sty, const char* term);

class TerminalProbe {
 public:
  static constexpr uint64_t AnswerTimeoutUs = 1000000;
  static constexpr uint32_t QueryImageId = 0x51564d;  // the query's own, apart from the picture's

  // asked: the terminal was asked for its device attributes at startUs (a terminal that misreads
  // queries is not asked anything).
  TerminalProbe(GraphicsChoice choice, bool asked, bool multiplexer, uint64_t startUs);

  // What to ask at the start, after the session's own queries: the pixel sizes, for a protocol the
  // person named; nothing otherwise.
  std::string Start(uint64_t nowUs);
  // An answer that arrived at nowUs; what to ask next (the second round), if anything.
  std::string Take(const TerminalInput& answer, uint64_t nowUs);
  // After a resize: the pixel sizes again (nothing in text mode, or where nothing is asked).
  std::string AskSizesAgain();

  // The protocol once it is known (None: text).
  PictureProtocol Protocol() const { return protocol_; }
  // The text area of a grid of cells, from the cell size the terminal reported, else its text
  // area's pixels as the pty holds them or as it reported them (0: not known); with fractional
  // cells where the reported text area is the grid of reported cells rounded (WithReportedPixels).
  TextArea Area(int columns, int rows, int ptyPixelWidth, int ptyPixelHeight) const;
  // Why the sizes Area goes by are past what displays have (text_area.h), or empty.
  std::string SizesPastDisplays(int columns, int rows, int ptyPixelWidth, int ptyPixelHeight) const;
  // Answers to the device attributes still to come, which must not reach the shell as typed text.
  int Outstanding() const { return outstanding_; }
  // Whether the second round's answers are still awaited at nowUs, and whether it was asked and is over.
  bool AwaitingAnswers(uint64_t nowUs) const {
    return round_ == Round::Second && nowUs < roundSinceUs_ + AnswerTimeoutUs;
  }
  bool SecondRoundOver(uint64_t nowUs) const { return secondAsked_ && !AwaitingAnswers(nowUs); }

 private:
  enum class Round { First, Second, Done };
  void Decide();

  const GraphicsChoice choice_;
  const bool asked_;
  Round round_;
  uint64_t roundSinceUs_;
  int outstanding_;
  bool secondAsked_ = false, sixelAttribute_ = false, kittyAnswered_ = false;
  int cellWidth_ = 0, cellHeight_ = 0, areaWidth_ = 0, areaHeight_ = 0;
  PictureProtocol protocol_ = PictureProtocol::None;
};
