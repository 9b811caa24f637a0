// What carries a caller's telnet stream inside another protocol's frames (a WebSocket's), for the
// telnet line: it unwraps what arrives into the stream's bytes and wraps what goes, and answers the
// protocol's own messages (a ping, a close) by itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class StreamFraming {
 public:
  virtual ~StreamFraming() = default;
  // The stream's bytes in what arrived, appended to stream.
  virtual void Unwrap(const char* bytes, size_t size, std::string& stream) = 0;
  // The stream's bytes as they go on the line.
  virtual std::string Wrap(std::string_view stream) = 0;
  // What the framing sends of its own accord (a pong, the answer to a close), once.
  virtual std::string TakeReplies() = 0;
  // The other end closed, or broke the framing: nothing more comes, the call is over.
  virtual bool Ended() const = 0;
  // The framing's own end of the line, at the end of the call (a close).
  virtual std::string Goodbye() = 0;
};
