#include "host/files/write_all.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

bool WriteAll(int descriptor, const void* bytes, size_t size, int* error) {
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    ssize_t written = write(descriptor, at, size);
    if (written > 0) {
      at += written;
      size -= size_t(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room{descriptor, POLLOUT, 0};
      poll(&room, 1, -1);  // a descriptor gone wrong meanwhile says so at the next write
    } else {
      if (error) *error = written < 0 ? errno : EIO;
      return false;
    }
  }
  return true;
}
