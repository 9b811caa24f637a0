#include "host/caller/stream_line.h"

#include <signal.h>
#include <unistd.h>

StreamLine::StreamLine(int inputFd, int outputFd, const LineOptions& options)
    : DescriptorLine(inputFd, outputFd, options) {
  // A write to a pipe whose reader is gone then fails with EPIPE, which the line takes as a hang-up,
  // instead of ending the door.
  signal(SIGPIPE, SIG_IGN);
  if (isatty(inputFd) && tcgetattr(inputFd, &foundModes_) == 0) {
    termios raw = foundModes_;
    cfmakeraw(&raw);
    if (tcsetattr(inputFd, TCSANOW, &raw) == 0) terminalFd_ = inputFd;
  }
}

StreamLine::~StreamLine() {
  if (terminalFd_ >= 0) tcsetattr(terminalFd_, TCSANOW, &foundModes_);
}
