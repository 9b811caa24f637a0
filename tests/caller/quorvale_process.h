// quorvale run by the tests as a caller's door or service: its standard input and output as pipes
// (a door's line), its standard error kept, its environment given.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class QuorvaleProcess {
 public:
  // handedFd, where given, is the process's descriptor 3 (as a service manager hands a socket over).
  QuorvaleProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                  int handedFd = -1);
  QuorvaleProcess(const QuorvaleProcess&) = delete;
  ~QuorvaleProcess();

  pid_t Pid() const { return pid_; }
  void Type(const std::string& bytes);
  void CloseInput();
  // Reads its output for at most timeoutMs, until it holds text (or, with text empty, the output ends).
  bool ReadUntil(const std::string& text, int timeoutMs);
  const std::string& Output() const { return output_; }
  // Its wait status once it ended within timeoutMs, else -1.
  int Wait(int timeoutMs);
  std::string Errors() const;

 private:
  pid_t pid_ = -1;
  int input_ = -1, output_fd_ = -1;
  std::string output_, errorsPath_;
  bool ended_ = false;
};

// What a shell command writes on its standard output.
std::string OutputOf(const std::string& command);

// A port of 127.0.0.1 that was free a moment ago.
int FreePort();
// A socket (close-on-exec) listening on a free port of 127.0.0.1, and that port; -1 when none.
int LoopbackListener(int& port);
