#include "host/caller/service_log.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

ServiceLog::ServiceLog(int fd) : fd_(fd) {
  struct stat status;
  if (fstat(fd, &status) != 0) {
    broken_ = true;
    return;
  }
  if (S_ISSOCK(status.st_mode)) {
    socket_ = true;
    return;
  }
  if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    int own = open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) {
      fd_ = own;
      own_ = true;
      return;
    }
  }
  // A regular file never blocks; whatever else could not be opened anew is at least polled first.
  blocking_ = true;
}

ServiceLog::~ServiceLog() {
  if (own_) close(fd_);
}

size_t ServiceLog::WriteSome(const char* bytes, size_t size) {
  if (broken_) return size;  // nowhere to go: taken, as written to nobody
  if (blocking_) {
    // Polled first, and no more than a pipe takes whole once it takes anything.
    pollfd writable{fd_, POLLOUT, 0};
    if (poll(&writable, 1, 0) <= 0 || !(writable.revents & POLLOUT)) return 0;
    if (size > 4096) size = 4096;
  }
  for (;;) {
    ssize_t n = socket_ ? send(fd_, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL) : write(fd_, bytes, size);
    if (n >= 0) return size_t(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      broken_ = true;
      backlog_.clear();
      return size;
    }
    return 0;
  }
}

void ServiceLog::Flush() {
  while (!backlog_.empty()) {
    size_t taken = WriteSome(backlog_.data(), backlog_.size());
    if (taken == 0) return;
    backlog_.erase(0, taken);
  }
}

void ServiceLog::Write(const std::string& line) {
  Flush();
  std::string out;
  if (dropped_ > 0) {
    out = "quorvale: " + std::to_string(dropped_) + (dropped_ == 1 ? " line" : " lines") +
          " of the log dropped here: standard error took nothing for a while\n";
  }
  out += line;
  if (backlog_.size() + out.size() > MaxBacklogBytes) {
    ++dropped_;
    return;
  }
  dropped_ = 0;
  if (backlog_.empty()) {
    size_t taken = WriteSome(out.data(), out.size());
    out.erase(0, taken);
  }
  backlog_ += out;
}

void ServiceLog::FlushBeforeEnd(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  Flush();
  while (!backlog_.empty()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd writable{fd_, POLLOUT, 0};
    if (poll(&writable, 1, int(left.count())) < 0 && errno != EINTR) return;
    Flush();
  }
}
