// The fuzzers' side of a socketpair: what the line under test sent back is read and dropped, so that
// its queue never fills.
#pragma once

#include <sys/socket.h>

inline void Drain(int fd) {
  char buffer[65536];
  while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
}
