#include "host/terminal/terminal_front_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "host/terminal/key_decoder.h"
#include "host/terminal/screen_renderer.h"
#include "host/terminal/terminal_environment.h"
#include "host/terminal/terminal_session.h"

namespace {

const int SynchronizedOutputMode = 2026;
const int AnswerWaitMs = 200;  // at the end, for the answer to the start's queries, if it is still out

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

class TerminalFrontEnd : public FrontEnd {
 public:
  TerminalFrontEnd(TerminalSession& session, bool asked)
      : session_(session),
        renderer_(ColourDepthOfEnvironment(std::getenv("NO_COLOR"), std::getenv("COLORTERM"), std::getenv("TERM")),
                  CharsetOfLocale()),
        size_(session.Size()),
        startSize_(size_),
        answersOutstanding_(asked) {}

  void TakeInput(uint64_t nowUs, FrontEndInput& input) override {
    if (!HandleSignals()) {
      input.stop = true;
      return;
    }
    ReadKeys(nowUs, input);
  }

  void ShowFrame(const DisplayState& display, uint64_t nowNs) override {
    FitTerminal(display);
    std::string frame = renderer_.Frame(display, size_, nowNs);
    if (!frame.empty()) session_.Write(frame);
  }

  // The terminal given back, with the page the program left on the normal screen.
  void ShowLastPage(const DisplayState& display, uint64_t nowNs) override {
    // The terminal's answers to the start's queries must not reach the shell as typed text.
    auto waitUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerWaitMs);
    while (answersOutstanding_ && !session_.HungUp() && std::chrono::steady_clock::now() < waitUntil) {
      char buffer[256];
      size_t n = session_.Read(buffer, sizeof buffer, 20);
      std::vector<TerminalInput> inputs;
      decoder_.Feed(std::string_view(buffer, n), nowNs / 1000, inputs);
      for (const TerminalInput& input : inputs)
        if (input.kind == TerminalInput::Kind::DeviceAttributes) answersOutstanding_ = false;
    }
    session_.End(renderer_.FinalPage(display, size_));
  }

  int WakeFd() const override { return session_.InputFd(); }
  bool WaitsOnTime() const override { return decoder_.Waiting(); }  // an Esc until it is told from a sequence

  int EndingSignal() const { return endingSignal_; }

 private:
  // False when the run is to end.
  bool HandleSignals() {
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
    }
    return true;
  }

  void ReadKeys(uint64_t nowUs, FrontEndInput& input) {
    std::vector<TerminalInput> inputs;
    char buffer[1024];
    for (int reads = 0; reads < 16; ++reads) {
      size_t n = session_.Read(buffer, sizeof buffer);
      if (n == 0) break;
      decoder_.Feed(std::string_view(buffer, n), nowUs, inputs);
    }
    decoder_.Settle(nowUs, inputs);
    for (const TerminalInput& terminalInput : inputs) {
      switch (terminalInput.kind) {
        case TerminalInput::Kind::Key:
          if (terminalInput.key.ctrlBreak && SecondBreak()) {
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
        case TerminalInput::Kind::DeviceAttributes: answersOutstanding_ = false; break;
      }
    }
  }

  // The program ends at a break once it acts on it, which it does at its next key read or console
  // write (after the reveal, in the first seconds). A second Ctrl-C while the run still goes on is
  // the person's insistence: it ends quorvale as an interrupt would.
  bool SecondBreak() {
    if (breakPressed_) return true;
    breakPressed_ = true;
    return false;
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
  bool answersOutstanding_;  // the start's queries, until the device attributes come back
  int endingSignal_ = 0;
  bool breakPressed_ = false;
};

// Keys come from the terminal the page is drawn on: standard input when it is that terminal,
// otherwise the controlling terminal.
int KeyboardFd() {
  if (isatty(STDIN_FILENO)) return STDIN_FILENO;
  return open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

int RunInTerminal(void (*programEntry)(), const LiveOptions& options) {
  if (auto why = WhyTerminalCannotPlaceTheCursor(std::getenv("TERM"))) {
    std::fprintf(stderr, "quorvale: %s\n", why->c_str());
    return 1;
  }
  TerminalSession session;
  std::string error;
  bool ask = AnswersQueries(std::getenv("TERM"));
  if (!session.Begin(KeyboardFd(), STDOUT_FILENO, ask, error)) {
    std::fprintf(stderr, "quorvale: %s\n", error.c_str());
    return 1;
  }
  TerminalFrontEnd frontEnd(session, ask);
  LiveResult result = RunLive(programEntry, options, frontEnd);
  if (result.stoppedByFrontEnd) {
    session.End(std::string());
    TerminalSession::RaiseAgain(frontEnd.EndingSignal());
  }
  return result.ExitStatus();
}
