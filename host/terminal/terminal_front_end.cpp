#include "host/terminal/terminal_front_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <cstdio>
#include <cstdlib>

#include "host/graphics/picture_encoder.h"
#include "host/live/second_break.h"
#include "host/run/exit_statuses.h"
#include "host/terminal_protocol/key_decoder.h"
#include "host/terminal_protocol/screen_renderer.h"
#include "host/terminal/terminal_environment.h"
#include "host/terminal/terminal_probe.h"
#include "host/terminal/terminal_session.h"

namespace {

const int SynchronizedOutputMode = 2026;
const int AnswerWaitMs = 200;
const char HideCursorText[] = "\x1b[?25l";  // at the end, for the answer to the start's queries, if it is still out

// The Linux console and its kind take a mode query's intermediate byte for its end and print the
// rest: they are not asked.
bool AnswersQueries(const char* term) {
  std::string name = term ? term : "";
  for (const char* plain : {"linux", "con", "vt", "dumb", "cons"})
    if (name.rfind(plain, 0) == 0) return false;
  return !name.empty();
}

std::string ResizeText(TerminalSize size) {
  char text[32];
  std::snprintf(text, sizeof text, "\x1b[8;%d;%dt", size.rows, size.columns);
  return text;
}

const char* ProtocolName(PictureProtocol protocol) { return protocol == PictureProtocol::Kitty ? "kitty" : "sixel"; }

// The page as text, or, in a terminal that shows pictures, the window's picture of it: the same
// keys, the same way back. The text is drawn from the first frame on; the picture takes over once
// the terminal has said it shows one and how large its text area is in pixels.
class TerminalFrontEnd : public FrontEnd {
 public:
  TerminalFrontEnd(TerminalSession& session, bool asked, GraphicsChoice graphics, bool multiplexer)
      : session_(session),
        renderer_(ColourDepthOfEnvironment(std::getenv("NO_COLOR"), std::getenv("COLORTERM"), std::getenv("TERM")),
                  CharsetOfLocale()),
        size_(session.Size()),
        startSize_(size_),
        probe_(graphics, asked, multiplexer, 0) {
    session_.Write(probe_.Start(0));
  }

  void TakeInput(uint64_t nowUs, FrontEndInput& input) override {
    if (!HandleSignals(nowUs)) {
      input.stop = true;
      return;
    }
    ReadKeys(nowUs, input);
  }

  void ShowFrame(const DisplayState& display, uint64_t nowNs) override {
    lastFrameNs_ = nowNs;
    if (!picture_ && probe_.Protocol() != PictureProtocol::None && pastDisplays_.empty()) StartPicture(nowNs);
    if (picture_) {
      std::string frame = picture_->Frame(display, nowNs);
      if (!frame.empty()) session_.Write(frame);
      return;
    }
    // A terminal that does not know kitty's query may have printed it: the text is drawn whole again
    // once the question is over.
    if (!repaintedAfterQuestions_ && probe_.SecondRoundOver(nowNs / 1000)) {
      repaintedAfterQuestions_ = true;
      renderer_.RepaintAll();
    }
    FitTerminal(display);
    std::string frame = renderer_.Frame(display, size_, nowNs);
    if (!frame.empty()) session_.Write(frame);
  }

  // The terminal given back, with the page the program left on the normal screen.
  void ShowLastPage(const DisplayState& display, uint64_t nowNs) override {
    // The terminal's answers to the start's queries must not reach the shell as typed text.
    auto waitUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerWaitMs);
    while (probe_.Outstanding() > 0 && !session_.HungUp() && std::chrono::steady_clock::now() < waitUntil) {
      char buffer[256];
      size_t n = session_.Read(buffer, sizeof buffer, 20);
      std::vector<TerminalInput> inputs;
      decoder_.Feed(std::string_view(buffer, n), nowNs / 1000, inputs);
      for (const TerminalInput& input : inputs)
        if (input.kind != TerminalInput::Kind::Key) probe_.Take(input, nowNs / 1000);
    }
    session_.End(renderer_.FinalPage(display, size_));  // the picture taken away first (the restore's prefix)
  }

  int WakeFd() const override { return session_.InputFd(); }
  // An Esc until it is told from a sequence; a new size of the picture until it has settled; the
  // terminal's answers until they are in or too late.
  bool WaitsOnTime() const override {
    return decoder_.Waiting() || (picture_ && picture_->Holding(lastFrameNs_)) ||
           probe_.AwaitingAnswers(lastFrameNs_ / 1000);
  }

  int EndingSignal() const { return endingSignal_; }
  // A protocol the person named, never shown for want of the text area's pixel size, or a picture
  // not drawn (or no longer) for sizes past any display's: why, or nothing.
  std::string PictureNotShown() const {
    if (!pastDisplays_.empty()) return "no picture: the terminal told " + pastDisplays_ + ", so the page was text";
    if (picture_ || probe_.Protocol() == PictureProtocol::None) return std::string();
    return std::string("--graphics ") + ProtocolName(probe_.Protocol()) +
           ": the terminal told no size in pixels (neither its answers nor the pty held one), so the page was text";
  }

 private:
  // False when the run is to end.
  bool HandleSignals(uint64_t nowUs) {
    TerminalSession::Signals signals = session_.TakeSignals();
    if (signals.ending || session_.HungUp()) {
      endingSignal_ = signals.ending ? signals.ending : SIGHUP;
      return false;
    }
    if (signals.suspend) {
      session_.Suspend();
      // Given back, the terminal went back to its own size too: ask again if the page needs it.
      askedFor_ = TerminalSize{};
      signals.resized = true;
    }
    if (signals.continued) {
      session_.ReapplyModes();
      signals.resized = true;
    }
    if (signals.resized) {
      NoteSize(session_.Size());
      renderer_.RepaintAll();
      session_.Write(probe_.AskSizesAgain());
      if (picture_ && TakesArea()) {
        picture_->SetTextArea(AreaNow(), nowUs * 1000);
        if (signals.suspend || signals.continued) picture_->RepaintAll();
      }
    }
    return true;
  }

  TextArea AreaNow() const {
    TerminalSession::Pixels pixels = session_.PixelSize();
    return probe_.Area(size_.columns, size_.rows, pixels.width, pixels.height);
  }

  // Whether the sizes the terminal tells now are within what displays have. Past them, no picture
  // is drawn from then on (the one drawn taken away, the page drawn as text again), and the run's
  // end says why.
  bool TakesArea() {
    TerminalSession::Pixels pixels = session_.PixelSize();
    pastDisplays_ = probe_.SizesPastDisplays(size_.columns, size_.rows, pixels.width, pixels.height);
    if (pastDisplays_.empty()) return true;
    if (picture_) {
      session_.Write(picture_->Finish());
      session_.SetRestorePrefix(std::string());
      picture_.reset();
      renderer_.RepaintAll();
    }
    return false;
  }

  // The picture replaces the text once the terminal's text area is known. It needs no number of
  // cells: any text area shows it whole, so a terminal that grew for the text is asked back.
  void StartPicture(uint64_t nowNs) {
    if (!TakesArea()) return;
    TextArea area = AreaNow();
    if (!area.Usable()) return;
    picture_ = probe_.Protocol() == PictureProtocol::Kitty ? MakeKittyEncoder() : MakeSixelEncoder();
    picture_->SetSink([this](const std::string& bytes) { session_.Write(bytes); });
    picture_->SetTextArea(area, nowNs);
    session_.SetRestorePrefix(picture_->Finish());
    session_.Write(HideCursorText);  // the text may have shown it; the picture draws the PC's own
    if (askedFor_.columns > 0 && !(askedFor_ == startSize_)) {
      askedFor_ = startSize_;
      session_.Write(ResizeText(startSize_));
    }
  }

  void ReadKeys(uint64_t nowUs, FrontEndInput& input) {
    std::vector<TerminalInput> inputs;
    char buffer[1024];
    for (int reads = 0; reads < 16 && !input.descriptorQuiet; ++reads) {
      size_t n = session_.Read(buffer, sizeof buffer);
      if (n == 0) break;
      decoder_.Feed(std::string_view(buffer, n), nowUs, inputs);
    }
    decoder_.Settle(nowUs, inputs);
    for (const TerminalInput& terminalInput : inputs) {
      switch (terminalInput.kind) {
        case TerminalInput::Kind::Key:
          if (breaks_.EndsRun(terminalInput.key)) {
            endingSignal_ = SIGINT;
            input.stop = true;
            return;
          }
          input.keys.push_back(terminalInput.key);
          break;
        case TerminalInput::Kind::ModeReport:
          if (terminalInput.mode == SynchronizedOutputMode)
            renderer_.UseSynchronizedOutput(terminalInput.modeState >= 1 && terminalInput.modeState <= 3);
          break;
        case TerminalInput::Kind::DeviceAttributes:
        case TerminalInput::Kind::WindowReport:
        case TerminalInput::Kind::GraphicsAnswer:
          session_.Write(probe_.Take(terminalInput, nowUs));
          if (picture_ && terminalInput.kind == TerminalInput::Kind::WindowReport && TakesArea())
            picture_->SetTextArea(AreaNow(), nowUs * 1000);
          break;
      }
    }
  }

  // A page larger than the terminal: ask the terminal to grow (xterm's window operation; terminals
  // without it ignore the request), once for each size the page needs. Once the page fits the size
  // the terminal had at the start, it is asked back to that size, and so it is on the way out.
  void FitTerminal(const DisplayState& display) {
    if (size_.columns <= 0 || size_.rows <= 0) return;
    if (size_.columns < display.columns || size_.rows < display.rows) {
      TerminalSize wanted{std::max(size_.columns, display.columns), std::max(size_.rows, display.rows)};
      if (wanted == askedFor_) return;
      askedFor_ = wanted;
      session_.Write(ResizeText(wanted));
    } else if (Grown() && display.columns <= startSize_.columns && display.rows <= startSize_.rows) {
      askedFor_ = startSize_;
      session_.Write(ResizeText(startSize_));
    }
  }

  // The terminal took the size it was asked for, and that is not the size it had.
  bool Grown() const { return askedFor_.columns > 0 && size_ == askedFor_ && !(size_ == startSize_); }

  void NoteSize(TerminalSize now) {
    size_ = now;
    session_.SetRestoreExtra(Grown() ? ResizeText(startSize_) : std::string());
  }

  TerminalSession& session_;
  ScreenRenderer renderer_;
  KeyDecoder decoder_;
  TerminalSize size_;
  const TerminalSize startSize_;
  TerminalSize askedFor_;  // the size the terminal was last asked to take
  TerminalProbe probe_;
  std::unique_ptr<PictureEncoder> picture_;  // once the terminal shows pictures
  std::string pastDisplays_;                  // sizes told past any display's: no picture
  uint64_t lastFrameNs_ = 0;
  bool repaintedAfterQuestions_ = false;
  int endingSignal_ = 0;
  SecondBreak breaks_;  // a second Ctrl-C ends quorvale as an interrupt would
};

// Keys come from the terminal the page is drawn on: standard input when it is that terminal,
// otherwise the controlling terminal.
int KeyboardFd() {
  if (isatty(STDIN_FILENO)) return STDIN_FILENO;
  return open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

int RunInTerminal(void (*programEntry)(), const LiveOptions& options, GraphicsChoice graphics) {
  if (auto why = WhyTerminalCannotPlaceTheCursor(std::getenv("TERM"))) {
    std::fprintf(stderr, "quorvale: %s\n", why->c_str());
    return FailureStatus;
  }
  TerminalSession session;
  std::string error;
  bool ask = AnswersQueries(std::getenv("TERM"));
  if (!session.Begin(KeyboardFd(), STDOUT_FILENO, ask, error)) {
    std::fprintf(stderr, "quorvale: %s\n", error.c_str());
    return FailureStatus;
  }
  TerminalFrontEnd frontEnd(session, ask, graphics,
                            InsideMultiplexer(std::getenv("TMUX"), std::getenv("STY"), std::getenv("TERM")));
  LiveResult result = RunLive(programEntry, options, frontEnd);
  std::string notShown = frontEnd.PictureNotShown();
  if (result.stoppedByFrontEnd) {
    session.End(std::string());
    if (!notShown.empty()) std::fprintf(stderr, "quorvale: %s\n", notShown.c_str());
    TerminalSession::RaiseAgain(frontEnd.EndingSignal());
  }
  if (!notShown.empty()) std::fprintf(stderr, "quorvale: %s\n", notShown.c_str());
  return result.ExitStatus();
}
