#include "host/caller/descriptor_line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one ReadTyped reads at most, so that a caller pasting without end cannot hold the screen.
const size_t ReadChunk = 16384;
const int ReadsPerCall = 4;
// What is kept of typing taken in before the screen asks for it (while the line waits for its facts).
const size_t MaxHeldTyping = 65536;

int SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  return flags;
}

bool IsSocket(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

bool Readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, 0) > 0 && (ready.revents & (POLLIN | POLLHUP | POLLERR));
}

// Errors after which the caller is not there any more.
bool Gone(int error) { return error != EAGAIN && error != EWOULDBLOCK && error != EINTR; }

}  // namespace

DescriptorLine::DescriptorLine(int inputFd, int outputFd, const LineOptions& options)
    : inputFd_(inputFd), outputFd_(outputFd), options_(options) {
  inputFlags_ = SetNonBlocking(inputFd_);
  if (outputFd_ != inputFd_) outputFlags_ = SetNonBlocking(outputFd_);
  outputIsSocket_ = IsSocket(outputFd_);
  if (options_.stopFd >= 0) {
    wakeFd_ = epoll_create1(EPOLL_CLOEXEC);
    epoll_event input{EPOLLIN, {.fd = inputFd_}}, stop{EPOLLIN, {.fd = options_.stopFd}};
    epoll_ctl(wakeFd_, EPOLL_CTL_ADD, inputFd_, &input);
    epoll_ctl(wakeFd_, EPOLL_CTL_ADD, options_.stopFd, &stop);
  }
}

DescriptorLine::~DescriptorLine() {
  if (wakeFd_ >= 0) close(wakeFd_);
  if (inputFlags_ >= 0) fcntl(inputFd_, F_SETFL, inputFlags_);
  if (outputFlags_ >= 0) fcntl(outputFd_, F_SETFL, outputFlags_);
}

int DescriptorLine::WakeFd() const { return wakeFd_ >= 0 ? wakeFd_ : inputFd_; }

bool DescriptorLine::StopAsked() const { return options_.stopFd >= 0 && Readable(options_.stopFd); }

std::string DescriptorLine::ReadTyped() {
  ReadIntoHeld();
  std::string typed;
  typed.swap(held_);
  return typed;
}

void DescriptorLine::ReadIntoHeld() {
  if (hungUp_) return;
  char buffer[ReadChunk];
  for (int read = 0; read < ReadsPerCall; read++) {
    ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && Gone(errno))) {
      TakeAsHungUp();
      return;
    }
    if (n < 0) return;
    std::string typed;
    DecodeReceived(buffer, size_t(n), typed);
    Hold(typed);
    if (size_t(n) < sizeof buffer) return;
  }
}

// CR NUL and CR LF as CR, even when the pair is split between two reads.
void DescriptorLine::Hold(const std::string& typed) {
  for (char byte : typed) {
    bool follower = afterCr_ && (byte == '\0' || byte == '\n');
    afterCr_ = byte == '\r';
    if (!follower && held_.size() < MaxHeldTyping) held_ += byte;
  }
}

bool DescriptorLine::WaitForInput(int timeoutMs) const {
  pollfd ready{WakeFd(), POLLIN, 0};
  int n;
  while ((n = poll(&ready, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  return n > 0;
}

void DescriptorLine::Queue(std::string_view bytes) {
  if (hungUp_) return;
  if (Pending() + bytes.size() > options_.maxPending) {
    TakeAsHungUp();  // the caller stopped reading long ago: holding more would only grow without end
    return;
  }
  if (queueStart_ > 0 && queueStart_ == queue_.size()) queue_.clear(), queueStart_ = 0;
  queue_.append(bytes);
  Flush();
}

void DescriptorLine::Flush() {
  while (!hungUp_ && Pending() > 0) {
    const char* from = queue_.data() + queueStart_;
    ssize_t n = outputIsSocket_ ? send(outputFd_, from, Pending(), MSG_NOSIGNAL | MSG_DONTWAIT)
                                : write(outputFd_, from, Pending());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (Gone(errno)) TakeAsHungUp();
      break;
    }
    queueStart_ += size_t(n);
  }
  if (Pending() == 0) {
    queue_.clear();
    queueStart_ = 0;
  } else if (queueStart_ > queue_.size() / 2) {
    queue_.erase(0, queueStart_);
    queueStart_ = 0;
  }
}

void DescriptorLine::EndsFromTheOtherSide() {
  Flush();
  TakeAsHungUp();
}

void DescriptorLine::TakeAsHungUp() {
  hungUp_ = true;
  queue_.clear();
  queue_.shrink_to_fit();
  queueStart_ = 0;
}
