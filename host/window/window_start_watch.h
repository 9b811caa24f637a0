// A time limit on the window's start. SDL's video waits on the display with none: for the answer to
// its connection, for the X server to map the new window (XIfEvent), for replies on the way. A wait
// in there cannot be broken off from outside, so a display that has not brought the window up in
// time ends the process: one line on standard error naming the display and the step SDL was on, and
// FailureStatus.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class WindowStartWatch {
 public:
  explicit WindowStartWatch(int limitMs);
  // The window came up, or its start failed by itself: the watch ends.
  ~WindowStartWatch();
  WindowStartWatch(const WindowStartWatch&) = delete;
  WindowStartWatch& operator=(const WindowStartWatch&) = delete;

  // What SDL is about to do, as the line would say it: "connecting to the display".
  void Step(const char* step) { step_.store(step); }

 private:
  void Watch();

  const int limitMs_;
  const std::string displays_;  // the displays named, for the line
  int errorFd_ = -1;            // standard error as it was: SDL's start runs with it quieted
  std::atomic<const char*> step_{"starting"};
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread watcher_;
};
