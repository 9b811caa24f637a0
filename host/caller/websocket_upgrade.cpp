#include "host/caller/websocket_upgrade.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <string_view>

#include "host/caller/websocket_handshake.h"

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : int(left);
}

bool WaitReadable(int fd, int timeoutMs) {
  pollfd readable{fd, POLLIN, 0};
  int n;
  while ((n = poll(&readable, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  return n > 0;
}

// Up to size of the bytes waiting, left in the socket; -1 at its end.
ssize_t Peek(int fd, char* into, size_t size) {
  ssize_t n;
  while ((n = recv(fd, into, size, MSG_PEEK | MSG_DONTWAIT)) < 0 && errno == EINTR) {
  }
  if (n == 0) return -1;
  return n < 0 ? 0 : n;
}

void SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  auto deadline = Clock::now() + std::chrono::seconds(2);
  while (done < bytes.size() && Clock::now() < deadline) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return;
    pollfd writable{fd, POLLOUT, 0};
    poll(&writable, 1, 100);
  }
}

// Whether the first bytes begin "GET ": waits until four have come, the first that differs, or the
// moment is over.
bool StartsWithUpgrade(int fd) {
  auto deadline = Clock::now() + std::chrono::milliseconds(FirstBytesWaitMs);
  char first[4];
  for (;;) {
    if (!WaitReadable(fd, MillisecondsLeft(deadline))) return false;
    ssize_t n = Peek(fd, first, sizeof first);
    if (n < 0) return false;  // gone: the telnet line finds that out
    if (!MayBeWebSocketUpgrade(std::string_view(first, size_t(n)))) return false;
    if (n == sizeof first) return true;
    if (MillisecondsLeft(deadline) == 0) return false;
    poll(nullptr, 0, 5);  // a few bytes of "GET " so far: the rest is on its way
  }
}

}  // namespace

LineKind TakeWebSocketUpgrade(int fd, std::string& error) {
  if (!StartsWithUpgrade(fd)) return LineKind::Telnet;
  auto deadline = Clock::now() + std::chrono::milliseconds(WebSocketRequestWaitMs);
  std::string request;
  char buffer[MaxWebSocketRequestBytes];
  for (;;) {
    // Peek at what is there, and take only the request: the client's frames come after our answer,
    // but a client in a hurry may send them at once.
    ssize_t n = Peek(fd, buffer, sizeof buffer);
    WebSocketHandshake handshake = n > 0 ? ReadWebSocketHandshake(std::string_view(buffer, size_t(n))) : WebSocketHandshake{};
    if (handshake.state != WebSocketHandshake::State::NeedMore) {
      size_t take = handshake.state == WebSocketHandshake::State::Accepted ? handshake.length : size_t(n);
      while (take > 0) {
        ssize_t got = recv(fd, buffer, take, MSG_DONTWAIT);
        if (got <= 0) break;
        take -= size_t(got);
      }
      SendAll(fd, handshake.response);
      if (handshake.state == WebSocketHandshake::State::Accepted) return LineKind::WebSocket;
      error = handshake.error;
      return LineKind::Refused;
    }
    if (n < 0 || MillisecondsLeft(deadline) == 0) {
      error = n < 0 ? "closed during its WebSocket request"
                    : "a WebSocket request not whole within " + std::to_string(WebSocketRequestWaitMs / 1000) + " s";
      if (n >= 0) SendAll(fd, BadRequestResponse(error));
      return LineKind::Refused;
    }
    // Part of the request is in: wait for more than is there (peeking leaves it readable).
    poll(nullptr, 0, 10);
  }
}
