// A program the tests run and wait for with a time limit: its environment given on top of ours,
// its output and errors kept in files, and it is ended (by its own id) if the test lets go of it
// while it still runs, so that no test leaves one behind or hangs on one.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class ChildProcess {
 public:
  // environment: NAME=VALUE over ours; NAME= alone takes NAME away.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Waits up to timeoutMs for it to end; true when it has.
  bool WaitForExit(int timeoutMs);
  bool Exited() const { return exited_; }
  int WaitStatus() const { return status_; }  // as waitpid gives it
  std::string Output() const;
  std::string Errors() const;

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::string outputPath_, errorsPath_;
};

// The exit status of a process that ended by itself, or -1.
int ExitStatusOf(int waitStatus);
