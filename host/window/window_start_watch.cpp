#include "host/window/window_start_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "host/files/write_all.h"
#include "host/run/exit_statuses.h"
#include "host/window/picture_window.h"

WindowStartWatch::WindowStartWatch(int limitMs)
    : limitMs_(limitMs), displays_(NamedDisplays()), errorFd_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
  watcher_ = std::thread([this] { Watch(); });
}

WindowStartWatch::~WindowStartWatch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  ended_.notify_one();
  watcher_.join();
  if (errorFd_ >= 0) close(errorFd_);
}

void WindowStartWatch::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ended_.wait_for(lock, std::chrono::milliseconds(limitMs_), [this] { return done_; })) return;
  std::string line = "quorvale: no window came up within " + std::to_string(limitMs_ / 1000) + " s (" +
                     (displays_.empty() ? std::string("no display named") : displays_) + "): SDL was still " +
                     step_.load() + "\n";
  WriteAll(errorFd_ >= 0 ? errorFd_ : STDERR_FILENO, line.data(), line.size());
  _exit(FailureStatus);  // the main thread is inside SDL, and stays there
}
