#include "host/files/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

bool Closed(int fd) { return fcntl(fd, F_GETFD) < 0; }

// /dev/null at fd, which is closed: open gives the lowest free descriptor, which is fd when those
// below it are open (they are seen to first).
void OpenNullAt(int fd) {
  int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  if (opened >= 0 && opened != fd) {
    dup2(opened, fd);
    close(opened);
  }
}

}  // namespace

StandardDescriptors OpenMissingStandardDescriptors() {
  StandardDescriptors found;
  bool* closed[] = {&found.inputClosed, &found.outputClosed, &found.errorClosed};
  for (int fd = 0; fd < 3; ++fd) {
    *closed[fd] = Closed(fd);
    if (*closed[fd]) OpenNullAt(fd);
  }
  return found;
}
