/*
 * Plays the browser's end of a WebSocket on a blocking loopback socket, building and parsing
 * frames by hand. Connect sends the upgrade and splits what comes back at the blank line: the
 * answer goes to response_, bytes past it to pending_. ReadUntil appends what it receives to
 * pending_, and TakeServerFrames cuts whole frames off the front for frames_ and data_. Those two
 * grow only inside ReadUntil, so CloseCode sees a close frame only after a ReadUntil has taken it
 * in.
 */
#include "websocket_test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

const char SampleKey[] = "dGhlIHNhbXBsZSBub25jZQ==";
const char SampleAccept[] = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait forever".
int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : int(left);
}

const uint8_t MaskKey[4] = {0x37, 0xfa, 0x21, 0x3d};

}  // namespace

std::string ClientFrame(uint8_t opcode, std::string_view payload, bool masked, bool fin) {
  std::string frame;
  frame += char((fin ? 0x80 : 0) | opcode);
  uint8_t maskBit = masked ? 0x80 : 0;
  size_t n = payload.size();
  // The shortest length form that fits: a masked payload of 200 bytes gets 0xFE, 0x00, 0xC8, with
  // the high byte first.
  if (n < 126) {
    frame += char(maskBit | n);
  } else if (n < 65536) {
    frame += char(maskBit | 126);
    frame += char(n >> 8), frame += char(n & 0xFF);
  } else {
    frame += char(maskBit | 127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += char((uint64_t(n) >> shift) & 0xFF);
  }
  if (!masked) return frame + std::string(payload);
  for (uint8_t byte : MaskKey) frame += char(byte);
  // The key repeats every four bytes from the payload's start: 'h' (0x68) goes out as 0x68 ^ 0x37
  // = 0x5F.
  for (size_t i = 0; i < n; ++i) frame += char(uint8_t(payload[i]) ^ MaskKey[i % 4]);
  return frame;
}

std::vector<ServerFrame> TakeServerFrames(std::string& bytes) {
  std::vector<ServerFrame> frames;
  size_t at = 0;
  while (bytes.size() - at >= 2) {
    // Through uint8_t, since a plain char may be signed and 0xFF would then widen to a negative
    // number.
    auto byte = [&bytes](size_t i) { return uint8_t(bytes[i]); };
    uint64_t length = byte(at + 1) & 0x7F;
    size_t header = 2;
    if (length == 126) {
      if (bytes.size() - at < 4) break;
      length = uint64_t(byte(at + 2)) << 8 | byte(at + 3);
      header = 4;
    } else if (length == 127) {
      if (bytes.size() - at < 10) break;
      length = 0;
      for (int i = 0; i < 8; ++i) length = length << 8 | byte(at + 2 + size_t(i));
      header = 10;
    }
    // A frame cut short leaves at on its first byte, so the erase below keeps its header too and
    // the next call parses it afresh.
    if (bytes.size() - at < header + length) break;
    frames.push_back({(byte(at) & 0x80) != 0, uint8_t(byte(at) & 0x0F), bytes.substr(at + header, size_t(length))});
    at += header + size_t(length);
  }
  bytes.erase(0, at);
  return frames;
}

WebSocketTestClient WebSocketTestClient::Connect(int port, const std::string& headers) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return WebSocketTestClient(-1);
  }
  WebSocketTestClient client(fd);
  client.Send("GET /quorvale HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: " + std::string(SampleKey) + "\r\nSec-WebSocket-Version: 13\r\n" + headers + "\r\n");
  auto deadline = Clock::now() + std::chrono::seconds(20);
  std::string received;
  while (received.find("\r\n\r\n") == std::string::npos && MsLeft(deadline) > 0) {
    pollfd readable{fd, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the loop's condition, which checks the
    // deadline.
    if (poll(&readable, 1, MsLeft(deadline)) <= 0) continue;
    char buffer[4096];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      client.ended_ = true;
      break;
    }
    received.append(buffer, size_t(n));
  }
  size_t end = received.find("\r\n\r\n");
  client.response_ = end == std::string::npos ? received : received.substr(0, end + 4);
  // The service's first frames can arrive in the same recv as its answer.
  if (end != std::string::npos) client.pending_ = received.substr(end + 4);
  client.bytesReceived_ = client.pending_.size();
  return client;
}

WebSocketTestClient::WebSocketTestClient(WebSocketTestClient&& other) noexcept
    : fd_(other.fd_), response_(std::move(other.response_)), pending_(std::move(other.pending_)),
      data_(std::move(other.data_)), frames_(std::move(other.frames_)), bytesReceived_(other.bytesReceived_),
      ended_(other.ended_) {
  // The moved-from client's destructor must not close the socket that now belongs to this one.
  other.fd_ = -1;
}

WebSocketTestClient::~WebSocketTestClient() {
  if (fd_ >= 0) close(fd_);
}

void WebSocketTestClient::Send(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would kill the test.
    ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += size_t(n);
  }
}

bool WebSocketTestClient::ReadUntil(std::string_view text, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Parsing comes before polling, as pending_ may already hold whole frames from Connect.
    for (ServerFrame& frame : TakeServerFrames(pending_)) {
      // Control frames (close, ping, pong) go to frames_ alone, so a ping between two fragments
      // leaves data_ unbroken.
      if (frame.opcode == 1 || frame.opcode == 2 || frame.opcode == 0) data_ += frame.payload;
      frames_.push_back(std::move(frame));
    }
    if (!text.empty() && data_.find(text) != std::string::npos) return true;
    // Checked after the search, so text that came just before the end still counts.
    if (ended_) return text.empty();
    int left = MsLeft(deadline);
    pollfd readable{fd_, POLLIN, 0};
    if (poll(&readable, 1, left) <= 0) {
      if (left == 0) return false;  // what was there was read: a zero timeout still reads once
      continue;
    }
    char buffer[65536];
    ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      ended_ = true;
      continue;
    }
    bytesReceived_ += size_t(n);
    pending_.append(buffer, size_t(n));
  }
}

int WebSocketTestClient::CloseCode() const {
  // The first close frame decides; a payload of 0x03 0xE8 gives 3 * 256 + 232 = 1000.
  for (const ServerFrame& frame : frames_)
    if (frame.opcode == 8) return frame.payload.size() >= 2 ? uint8_t(frame.payload[0]) << 8 | uint8_t(frame.payload[1]) : 0;
  return -1;
}

void WebSocketTestClient::HangUp() {
  if (fd_ >= 0) close(fd_);
  // Keeps the destructor, or a second HangUp, from closing a descriptor number that may since have
  // been reused.
  fd_ = -1;
}
