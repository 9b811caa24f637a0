#include "drop_file.h"

#include <stdlib.h>
#include <unistd.h>

std::string WriteDropFile(const std::string& text) {
  char path[] = "/tmp/door32_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return "";
  bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
  close(fd);
  return written ? path : "";
}
