#include "host/caller/stop_signal.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

int stopPipe[2] = {-1, -1};

void OnStopSignal(int) {
  int savedErrno = errno;
  char byte = 's';
  if (write(stopPipe[1], &byte, 1) < 0) {
  }  // full already: it is readable, which is all that counts
  errno = savedErrno;
}

}  // namespace

int StopSignalFd() {
  if (stopPipe[0] >= 0) return stopPipe[0];
  if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  return stopPipe[0];
}
