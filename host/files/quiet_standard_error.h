// Standard error sent nowhere for as long as this lives. The libraries SDL brings write their
// complaints there (no sound card, no sound server, no Wayland compositor), which would land on the
// terminal the page is drawn on, or in the middle of the one line a failure gets.
#pragma once

#include <fcntl.h>
#include <unistd.h>

class QuietStandardError {
 public:
  QuietStandardError() {
    saved_ = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};
