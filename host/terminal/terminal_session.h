// The terminal while the advertisement runs, and the way back to exactly how it was found.
//
// While it runs: keys arrive raw and unechoed, Ctrl-C comes as a key (the program's Ctrl-Break),
// Ctrl-Z and Ctrl-\ keep their job-control meaning, the page is drawn on the alternate screen with
// automatic wrapping off and the terminal's cursor hidden.
//
// The way back (modes, cursor, wrapping, the normal screen) is taken on every way out: the end of the
// program; SIGINT, SIGTERM, SIGHUP and SIGQUIT, after which the signal is raised again so that the
// parent sees it; a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), restored from the handler before
// the signal goes on to its earlier handler; SIGTSTP (restored, then stopped; taken over again on
// continuing). SIGCONT and SIGWINCH are passed to the front end, which repaints.
#pragma once

#include <cstddef>
#include <string>

#include "host/terminal_protocol/screen_renderer.h"

class TerminalSession {
 public:
  TerminalSession() = default;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession();

  // Takes over the terminal on outputFd; keys are read from inputFd (-1: none). With queries, the
  // terminal is asked whether it offers synchronized output, then for its device attributes (which
  // every terminal that answers anything answers, last). False, with the reason, when outputFd is
  // no terminal.
  bool Begin(int inputFd, int outputFd, bool withQueries, std::string& error);
  // Gives the terminal back as it was found, then writes text on its normal screen.
  void End(const std::string& text);
  bool Active() const;

  // Bytes sent after the terminal's own modes on the way back (a resize to the size it had).
  void SetRestoreExtra(const std::string& bytes);
  // Bytes sent first on every way back, on the alternate screen still (what takes a picture away).
  void SetRestorePrefix(const std::string& bytes);

  void Write(const std::string& bytes);
  // What has arrived, without waiting (up to size bytes); waitMs > 0 waits that long for something.
  size_t Read(char* buffer, size_t size, int waitMs = 0);
  bool HungUp() const { return hungUp_; }
  int InputFd() const { return hungUp_ ? -1 : inputFd_; }
  TerminalSize Size() const;
  // The text area in pixels as the pty holds it (0 where the terminal does not set it).
  struct Pixels {
    int width = 0, height = 0;
  };
  Pixels PixelSize() const;

  // The signals that arrived since the last call.
  struct Signals {
    int ending = 0;  // SIGINT, SIGTERM, SIGHUP or SIGQUIT: the run should end and the signal be raised again
    bool suspend = false;
    bool continued = false;
    bool resized = false;
  };
  Signals TakeSignals();

  // Job control's stop: the terminal given back, the process stopped; on continuing, taken over again.
  void Suspend();
  // After a stop that was not ours (SIGSTOP): the raw modes again, in case the shell changed them.
  void ReapplyModes();

  // Raises a signal that ended the run again, with its default action, once the terminal is back.
  [[noreturn]] static void RaiseAgain(int signal);

 private:
  void TakeOver(bool withQueries);

  int inputFd_ = -1, outputFd_ = -1;
  bool hungUp_ = false;
  // What goes before the terminal's modes on the way back, and after them. The way back's bytes
  // themselves, the terminal's modes and the signals that arrived are at file scope in
  // terminal_session.cpp, where the signal handlers reach them.
  std::string restorePrefix_, restoreExtra_;
};
