// A door's line: the caller's bytes on one descriptor, ours to the caller on another (standard input
// and output, as board software runs a door on Linux), no telnet: the board speaks that. A terminal
// on the input is put in raw mode (no echo, no line editing, no signals from keys) while the line
// lives, and given back as it was.
#pragma once

#include <termios.h>

#include "host/caller/descriptor_line.h"

class StreamLine : public DescriptorLine {
 public:
  StreamLine(int inputFd, int outputFd, const LineOptions& options = {});
  ~StreamLine() override;

  void Send(std::string_view bytes) override { Queue(bytes); }
  Terminal TerminalFacts() const override { return {}; }
  void AwaitFacts(int) override {}  // a stream has no answers of its own to wait for

 protected:
  void DecodeReceived(const char* bytes, size_t size, std::string& typed) override { typed.append(bytes, size); }

 private:
  int terminalFd_ = -1;  // the input, when it is a terminal in raw mode
  termios foundModes_{};
};
