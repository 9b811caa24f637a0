#include "host/caller/caller_pacer.h"

#include <poll.h>
#include <time.h>

bool CallerPacer::WaitUntil(uint64_t deadlineNs) {
  for (;;) {
    uint64_t now = HostMonotonicNs();
    if (now >= deadlineNs) return false;
    uint64_t waitNs = deadlineNs - now;
    timespec wait{time_t(waitNs / 1000000000ull), long(waitNs % 1000000000ull)};
    bool sending = line_.Pending() > 0 && !line_.HungUp();
    pollfd watched[2] = {{WakesOnInput() ? wakeFd_ : -1, POLLIN, 0}, {sending ? line_.SendFd() : -1, POLLOUT, 0}};
    if (ppoll(watched, 2, &wait, nullptr) <= 0) continue;  // the deadline, or a signal: look again
    if (watched[0].revents) return true;
    if (watched[1].revents) line_.Flush();
  }
}
