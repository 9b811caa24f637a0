// A WebSocket's frames (RFC 6455, through libwslay) around the telnet stream, for a web page's caller
// after the handshake (websocket_handshake.h): what goes is one binary message per piece of the
// stream; what comes may be binary or text messages, whole or fragmented (their bytes are the
// stream's alike), each at most MaxMessageBytes. wslay holds the line to the protocol: the client's
// frames must be masked, control frames at most 125 bytes and never fragmented; a ping gets its
// pong, a close its close; a breach closes with its code (1002, 1007, 1009; a control frame over 125
// bytes, which wslay's frame reader refuses before its length is read out, with a close of no code)
// and ends the call.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "host/caller/stream_framing.h"

struct wslay_event_context;

class WebSocketFraming : public StreamFraming {
 public:
  // A message longer than this (fragments and all) closes the line with 1009.
  static constexpr uint64_t MaxMessageBytes = 65536;

  WebSocketFraming();
  ~WebSocketFraming() override;
  WebSocketFraming(const WebSocketFraming&) = delete;
  WebSocketFraming& operator=(const WebSocketFraming&) = delete;

  void Unwrap(const char* bytes, size_t size, std::string& stream) override;
  std::string Wrap(std::string_view stream) override;
  std::string TakeReplies() override;
  bool Ended() const override;
  std::string Goodbye() override;

  // The close's status code: what the client sent (0: none yet or none given), and what we sent.

 private:
  static ssize_t ReceiveCallback(wslay_event_context* context, uint8_t* buffer, size_t length, int flags, void* self);
  static ssize_t SendCallback(wslay_event_context* context, const uint8_t* data, size_t length, int flags, void* self);
  void SendQueued();

  wslay_event_context* context_ = nullptr;
  const char* input_ = nullptr;  // what Unwrap was given, while wslay reads it
  size_t inputLeft_ = 0;
  std::string* stream_ = nullptr;
  std::string output_;           // frames made, not yet handed out
  bool failed_ = false;
};
