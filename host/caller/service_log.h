// The service's log on standard error, written without ever blocking the service: a pipe nobody
// reads, a terminal paused with Ctrl-S or a journal that lags must never stop it taking calls,
// ending them or hearing SIGTERM. What standard error does not take at once waits in a backlog of
// at most MaxBacklogBytes, written as it takes more (the service polls WaitingFd for POLLOUT);
// lines that do not fit are dropped, and the next line that goes out is preceded by one saying
// how many.
//
// Standard error's own open file is shared with whoever started the service (a shell, a terminal),
// so its flags are left alone: a pipe, a FIFO or a terminal is opened anew through /proc, not
// blocking; a socket (the journal's) is sent to with MSG_DONTWAIT; a regular file, which never
// blocks, is written as it is.
#pragma once

#include <cstddef>
#include <string>

class ServiceLog {
 public:
  static constexpr size_t MaxBacklogBytes = 65536;

  explicit ServiceLog(int fd);
  ~ServiceLog();
  ServiceLog(const ServiceLog&) = delete;
  ServiceLog& operator=(const ServiceLog&) = delete;

  // A whole line, its newline included.
  void Write(const std::string& line);
  // What waits, written as far as the log takes it now.
  void Flush();
  // The descriptor to poll for POLLOUT while something waits; -1 when nothing does.
  int WaitingFd() const { return backlog_.empty() ? -1 : fd_; }
  // At the end: waits at most timeoutMs for what waits to go out.
  void FlushBeforeEnd(int timeoutMs);
  // The descriptor of its own, for a call's process to close (-1: none of its own).
  int OwnFd() const { return own_ ? fd_ : -1; }

 private:
  // Writes from bytes without blocking; how many were taken (0 when none could be).
  size_t WriteSome(const char* bytes, size_t size);

  int fd_;
  bool own_ = false;       // a descriptor opened for the log alone
  bool socket_ = false;    // sent to with MSG_DONTWAIT
  bool blocking_ = false;  // a regular file (or whatever could not be opened anew), written as it is
  bool broken_ = false;    // standard error is gone (closed, a pipe with no reader)
  std::string backlog_;
  size_t dropped_ = 0;
};
