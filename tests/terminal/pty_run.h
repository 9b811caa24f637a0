// A program run under a pseudo-terminal, as a shell with job control runs it: in a process group of
// its own in the foreground of the terminal's session, its parent waiting for it to stop, continue
// or end. Everything it writes goes to a VirtualTerminal, whose answers go back to it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "virtual_terminal.h"

struct PtyRunOptions {
  std::vector<std::string> arguments;
  // NAME=VALUE, over TERM=xterm-256color COLORTERM=truecolor LANG=C.UTF-8 (no other locale variable,
  // no NO_COLOR, no TERMINFO); -NAME takes NAME out.
  std::vector<std::string> environment;
  int columns = 80, rows = 25;
  int pixelWidth = 0, pixelHeight = 0;  // the text area's pixels the pty holds (0: none, as most ptys)
};

class PtyRun {
 public:
  PtyRun(const std::string& program, const PtyRunOptions& options);
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Runs the terminal until done() holds (true) or timeoutMs has passed (false).
  bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
  void Pump(int ms);
  bool WaitForExit(int timeoutMs) { return PumpUntil([this] { return exited_; }, timeoutMs); }

  void Type(const std::string& bytes);
  void Signal(int signal);
  void Resize(int columns, int rows);

  bool Exited() const { return exited_; }
  int WaitStatus() const { return status_; }  // as waitpid gives it
  bool Stopped() const { return stopped_; }
  int Continues() const { return continues_; }

  // Called with each piece of output as it is read, after the terminal has taken it in.
  void OnOutput(std::function<void(const std::string&)> watcher) { watcher_ = std::move(watcher); }
  pid_t ProgramPid() const { return program_; }

  VirtualTerminal& Terminal() { return terminal_; }
  const std::string& Output() const { return output_; }  // every byte the program wrote
  termios ModesNow() const;
  const termios& ModesAtStart() const { return modesAtStart_; }

 private:
  void ReadEvents();

  VirtualTerminal terminal_;
  int master_ = -1, slave_ = -1, events_ = -1;
  std::unique_ptr<ChildProcess> leader_;  // the session's leader, the program's parent
  pid_t program_ = -1;
  bool exited_ = false, stopped_ = false;
  int continues_ = 0;
  int status_ = 0;
  std::string output_;
  termios modesAtStart_;
  std::function<void(const std::string&)> watcher_;
};

// The modes that matter for a person at the terminal: input, output and local flags and the control
// characters, as text for a readable comparison.
std::string DescribeModes(const termios& modes);
