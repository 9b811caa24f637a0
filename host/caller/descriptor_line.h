// What every caller's line on descriptors shares: non-blocking reads and writes, the bounded queue of
// what waits to go out, CR NUL and CR LF taken as CR, the stop request, and the descriptor that
// wakes the screen. A line restores the descriptors' flags when it ends; it never closes them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/caller/caller_line.h"

struct LineOptions {
  int stopFd = -1;                 // readable once the call is asked to stop (StopSignalFd()), or -1
  size_t maxPending = 1 << 20;     // what the queue may hold before the line is taken as stuck
};

class DescriptorLine : public CallerLine {
 public:
  DescriptorLine(const DescriptorLine&) = delete;
  DescriptorLine& operator=(const DescriptorLine&) = delete;
  ~DescriptorLine() override;

  int WakeFd() const override;
  int SendFd() const override { return outputFd_; }
  std::string ReadTyped() override;
  void Flush() override;
  size_t Pending() const override { return queue_.size() - queueStart_; }
  bool HungUp() const override { return hungUp_; }
  bool StopAsked() const override;

 protected:
  DescriptorLine(int inputFd, int outputFd, const LineOptions& options);

  // What the line received, decoded: the caller's typing appended to typed (line commands taken
  // out and acted on).
  virtual void DecodeReceived(const char* bytes, size_t size, std::string& typed) = 0;
  // Raw bytes onto the queue, then as much as the line takes now.
  void Queue(std::string_view bytes);
  // Reads what the line has, without waiting, into the typing held for the next ReadTyped.
  void ReadIntoHeld();
  // Waits up to timeoutMs for input or a stop; false when the time ran out.
  bool WaitForInput(int timeoutMs) const;
  // The caller's end said goodbye in the line's own framing (a WebSocket's close): what is queued
  // goes out as far as the line takes it now, and the line is taken as hung up.
  void EndsFromTheOtherSide();

 private:
  // The caller is gone, or taken to be: nothing more is read or sent, and the queue is let go.
  void TakeAsHungUp();
  // Typing onto what is held for ReadTyped, CR NUL and CR LF as CR, up to a bound.
  void Hold(const std::string& typed);

  int inputFd_, outputFd_;
  LineOptions options_;
  int wakeFd_ = -1;  // an epoll set of the input and the stop descriptor, when there is a stop descriptor
  int inputFlags_ = -1, outputFlags_ = -1;
  bool outputIsSocket_ = false;  // then sent without SIGPIPE
  std::string queue_;
  size_t queueStart_ = 0;
  std::string held_;   // typing taken in but not yet handed out
  bool afterCr_ = false;
  bool hungUp_ = false;
};
