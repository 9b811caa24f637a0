// A program the tests and benchmarks start and wait for with a time limit: its environment given
// on top of ours, its standard streams where the test wants them, and ended (by its own id) if the
// test lets go of it while it still runs, so that no test leaves one behind or hangs on one.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct ChildSetup {
  // Standard input and output as pipes: the test types into the one (Type, CloseInput) and reads
  // the other as it comes (ReadUntil), as a door's line. Otherwise the input is /dev/null and the
  // output is kept in a file (Output). The errors are always kept in a file (Errors).
  bool pipes = false;
  // Becomes the program's descriptor 3, as a service manager hands a socket over; -1: none.
  int handedDescriptor = -1;
  // Becomes its standard error in place of the file (Errors is then empty): a pipe or a terminal
  // that the test does not read, say; -1: the file.
  int errorsDescriptor = -1;
  // A session of its own, without our terminal; false: in ours, as a shell's command is, so that
  // a Ctrl+C at the test's terminal ends it too.
  bool ownSession = true;
};

class ChildProcess {
 public:
  // environment: NAME=VALUE over ours (NAME= sets it empty); -NAME takes NAME out.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, const ChildSetup& setup = {});
  // A part of the test run as a process of its own (forked, not started anew), its exit status
  // what body returns.
  explicit ChildProcess(const std::function<int()>& body, const ChildSetup& setup = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Waits up to timeoutMs for it to end; true when it has.
  bool WaitForExit(int timeoutMs);
  bool Exited() const { return exited_; }
  int WaitStatus() const { return status_; }  // as waitpid gives it
  void Signal(int signal);                    // while it runs

  // With pipes: bytes to its standard input (a closed end is no fault), and the end of it.
  void Type(const std::string& bytes);
  void CloseInput();
  // With pipes: reads its output for at most timeoutMs, until it holds text (or, with text empty,
  // the output ends).
  bool ReadUntil(const std::string& text, int timeoutMs);

  // What it wrote: with pipes, what ReadUntil has read of it so far.
  std::string Output() const;
  std::string Errors() const;

 private:
  void Start(const std::function<void()>& inChild, const ChildSetup& setup);

  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  int input_ = -1, output_ = -1;  // our ends of the pipes
  std::string outputPath_, errorsPath_;
  std::string readOutput_;
};

// Standard input and output on pipes, in our session: as a board starts a door or its service.
inline constexpr ChildSetup PipesInOurSession{.pipes = true, .ownSession = false};

// The exit status of a process that ended by itself, or -1.
int ExitStatusOf(int waitStatus);

// base with changes made: NAME=VALUE replaces NAME or adds it, -NAME takes it out.
std::vector<std::string> EnvironmentWith(std::vector<std::string> base, const std::vector<std::string>& changes);
// Our own environment, NAME=VALUE each.
std::vector<std::string> OurEnvironment();

// What a shell command writes on its standard output.
std::string OutputOf(const std::string& command);
