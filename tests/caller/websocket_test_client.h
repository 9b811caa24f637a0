// A web page's caller for the tests and benchmarks: a WebSocket client over loopback that makes its
// own frames (masked or, to test the service, not; whole or fragmented) and reads the service's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A client's frame: FIN, the opcode, the mask (a fixed key, or none), the payload.
std::string ClientFrame(uint8_t opcode, std::string_view payload, bool masked = true, bool fin = true);

struct ServerFrame {
  bool fin;
  uint8_t opcode;
  std::string payload;
};

// The whole frames at the start of bytes; what is left of a frame cut short stays in bytes.
std::vector<ServerFrame> TakeServerFrames(std::string& bytes);

class WebSocketTestClient {
 public:
  // Connects to 127.0.0.1:port and sends the upgrade with these extra header lines (each ending in
  // CR LF); Response() is the service's answer, up to its blank line.
  static WebSocketTestClient Connect(int port, const std::string& headers = "Sec-WebSocket-Protocol: telnet\r\n");
  WebSocketTestClient(WebSocketTestClient&& other) noexcept;
  WebSocketTestClient(const WebSocketTestClient&) = delete;
  ~WebSocketTestClient();

  const std::string& Response() const { return response_; }
  bool Upgraded() const { return response_.rfind("HTTP/1.1 101 ", 0) == 0; }
  void Send(std::string_view bytes);  // raw, frames already made
  void SendBinary(std::string_view payload) { Send(ClientFrame(2, payload)); }
  // Reads frames for at most timeoutMs until the messages' data holds text (empty: until the end).
  bool ReadUntil(std::string_view text, int timeoutMs);
  const std::string& Data() const { return data_; }        // the binary and text messages' payloads
  const std::vector<ServerFrame>& Frames() const { return frames_; }
  bool Ended() const { return ended_; }
  // The status code of the service's close frame: 0 for one without a code, -1 before one.
  int CloseCode() const;
  size_t BytesReceived() const { return bytesReceived_; }  // frames and all, after the answer
  int fd() const { return fd_; }
  void HangUp();

 private:
  explicit WebSocketTestClient(int fd) : fd_(fd) {}
  int fd_ = -1;
  std::string response_, pending_, data_;
  std::vector<ServerFrame> frames_;
  size_t bytesReceived_ = 0;
  bool ended_ = false;
};

// The RFC 6455 sample key and its accept value.
extern const char SampleKey[];
extern const char SampleAccept[];
