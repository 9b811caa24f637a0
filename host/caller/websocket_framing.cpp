#include "host/caller/websocket_framing.h"

#include <wslay/wslay.h>

#include <algorithm>
#include <cstring>

namespace {

void OnMessage(wslay_event_context_ptr, const wslay_event_on_msg_recv_arg* message, void* stream) {
  if (message->opcode != WSLAY_BINARY_FRAME && message->opcode != WSLAY_TEXT_FRAME) return;  // control frames: wslay's
  auto* into = *static_cast<std::string**>(stream);
  if (into) into->append(reinterpret_cast<const char*>(message->msg), message->msg_length);
}

}  // namespace

ssize_t WebSocketFraming::ReceiveCallback(wslay_event_context* context, uint8_t* buffer, size_t length, int, void* self) {
  auto* framing = static_cast<WebSocketFraming*>(self);
  if (framing->inputLeft_ == 0) {
    wslay_event_set_error(context, WSLAY_ERR_WOULDBLOCK);
    return -1;
  }
  size_t n = std::min(length, framing->inputLeft_);
  std::memcpy(buffer, framing->input_, n);
  framing->input_ += n;
  framing->inputLeft_ -= n;
  return ssize_t(n);
}

ssize_t WebSocketFraming::SendCallback(wslay_event_context*, const uint8_t* data, size_t length, int, void* self) {
  static_cast<WebSocketFraming*>(self)->output_.append(reinterpret_cast<const char*>(data), length);
  return ssize_t(length);  // the line's own queue holds it, bounded
}

WebSocketFraming::WebSocketFraming() {
  wslay_event_callbacks callbacks{};
  callbacks.recv_callback = &ReceiveCallback;
  callbacks.send_callback = &SendCallback;
  callbacks.on_msg_recv_callback = [](wslay_event_context_ptr context, const wslay_event_on_msg_recv_arg* message,
                                      void* self) { OnMessage(context, message, &static_cast<WebSocketFraming*>(self)->stream_); };
  if (wslay_event_context_server_init(&context_, &callbacks, this) != 0) {
    context_ = nullptr;
    failed_ = true;
    return;
  }
  wslay_event_config_set_max_recv_msg_length(context_, MaxMessageBytes);
}

WebSocketFraming::~WebSocketFraming() {
  if (context_) wslay_event_context_free(context_);
}

void WebSocketFraming::SendQueued() {
  if (context_ && wslay_event_want_write(context_) && wslay_event_send(context_) != 0) failed_ = true;
}

void WebSocketFraming::Unwrap(const char* bytes, size_t size, std::string& stream) {
  if (!context_ || failed_) return;
  input_ = bytes;
  inputLeft_ = size;
  stream_ = &stream;
  if (wslay_event_recv(context_) != 0) failed_ = true;
  stream_ = nullptr;
  inputLeft_ = 0;
  SendQueued();  // the pong, the close's answer, or the close of a breach
}

std::string WebSocketFraming::Wrap(std::string_view stream) {
  if (!context_ || failed_ || stream.empty() || !wslay_event_get_write_enabled(context_)) return std::string();
  wslay_event_msg message{WSLAY_BINARY_FRAME, reinterpret_cast<const uint8_t*>(stream.data()), stream.size()};
  if (wslay_event_queue_msg(context_, &message) != 0) return std::string();
  SendQueued();
  return TakeReplies();
}

std::string WebSocketFraming::TakeReplies() {
  std::string out;
  out.swap(output_);
  return out;
}

bool WebSocketFraming::Ended() const {
  return failed_ || !context_ || wslay_event_get_close_received(context_) || !wslay_event_get_read_enabled(context_);
}

std::string WebSocketFraming::Goodbye() {
  if (context_ && !failed_ && !wslay_event_get_close_sent(context_)) {
    wslay_event_queue_close(context_, WSLAY_CODE_NORMAL_CLOSURE, nullptr, 0);
    SendQueued();
  }
  return TakeReplies();
}

