#include "host/caller/caller_line.h"

#include <errno.h>
#include <poll.h>

#include <chrono>

void SendPendingBeforeEnd(CallerLine& line, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  line.Flush();
  while (line.Pending() > 0 && !line.HungUp()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd writable{line.SendFd(), POLLOUT, 0};
    if (poll(&writable, 1, int(left.count())) < 0 && errno != EINTR) return;
    line.Flush();
  }
}
