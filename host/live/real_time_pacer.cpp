#include "host/live/real_time_pacer.h"

#include "host/live/pacing_step.h"

#include <poll.h>
#include <sys/epoll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

uint64_t HostMonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

RealTimePacer::~RealTimePacer() {
  if (watcher_ >= 0) close(watcher_);
}

void RealTimePacer::Start(uint64_t virtualNs) { startHostNs_ = HostMonotonicNs() - virtualNs; }

bool RealTimePacer::Pace(uint64_t virtualNs) {
  wakeDescriptorQuiet_ = false;
  uint64_t hostNow = HostMonotonicNs();
  PacingStep step = NextPacingStep(startHostNs_, virtualNs, hostNow, CatchUpLimitNs, ShortestWaitNs);
  if (step.kind == PacingStep::Kind::CarryOnFromNow) startHostNs_ = hostNow - virtualNs;
  if (step.kind != PacingStep::Kind::Wait) return false;
  return WaitUntil(step.deadlineNs);  // true: woken early
}

void RealTimePacer::TakeAsNow(uint64_t virtualNs) { startHostNs_ = HostMonotonicNs() - virtualNs; }

bool RealTimePacer::WaitUntil(uint64_t deadlineNs) {
  if (!WakesOnInput()) {
    timespec until;
    until.tv_sec = time_t(deadlineNs / 1000000000ull);
    until.tv_nsec = long(deadlineNs % 1000000000ull);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    return false;
  }
  uint64_t now = HostMonotonicNs();
  uint64_t waitNs = deadlineNs > now ? deadlineNs - now : 0;
  timespec wait;
  wait.tv_sec = time_t(waitNs / 1000000000ull);
  wait.tv_nsec = long(waitNs % 1000000000ull);
  int ready;
  if (Watching(wakeFd_)) {
    epoll_event event;
    ready = epoll_pwait2(watcher_, &event, 1, &wait, nullptr);
    // A kernel older than the call, or a sandbox that refuses it (EPERM from a seccomp filter):
    // poll from now on, rather than take every failed wait for a wake.
    if (ready < 0 && errno != EINTR) {
      epollUnusable_ = true;
      return WaitUntil(deadlineNs);
    }
  } else {
    pollfd input{wakeFd_, POLLIN, 0};
    ready = ppoll(&input, 1, &wait, nullptr);
  }
  wakeDescriptorQuiet_ = ready == 0;
  return ready != 0;  // the person's input, a hang-up or a signal
}

bool RealTimePacer::Watching(int fd) {
  if (epollUnusable_) return false;
  if (fd == watchedFd_) return true;
  if (fd == unwatchableFd_) return false;
  if (watcher_ < 0) watcher_ = epoll_create1(EPOLL_CLOEXEC);
  if (watcher_ < 0) {
    epollUnusable_ = true;
    return false;
  }
  if (watchedFd_ >= 0) epoll_ctl(watcher_, EPOLL_CTL_DEL, watchedFd_, nullptr);
  watchedFd_ = -1;
  epoll_event watched{};
  watched.events = EPOLLIN;
  watched.data.fd = fd;
  if (epoll_ctl(watcher_, EPOLL_CTL_ADD, fd, &watched) != 0) {  // a file epoll cannot watch: polled
    unwatchableFd_ = fd;
    return false;
  }
  watchedFd_ = fd;
  return true;
}
