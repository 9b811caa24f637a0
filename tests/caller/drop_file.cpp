#include "drop_file.h"
#include "tests/support/temporary_path.h"

#include <stdlib.h>
#include <unistd.h>

std::string WriteDropFile(const std::string& text) {
  std::string path = TemporaryPath("door32_XXXXXX");
  int fd = mkstemp(path.data());
  if (fd < 0) return "";
  bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
  close(fd);
  return written ? path : "";
}
