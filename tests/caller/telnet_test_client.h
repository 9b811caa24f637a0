// A caller's side of a telnet line for the tests and benchmarks: raw bytes out, split where the test
// says, and what comes back decoded by hand (independently of libtelnet, which the line uses).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the server sent: its data, and its commands named ("WILL BINARY", "SB TTYPE SEND", "WONT 5").
struct TelnetReceived {
  std::string data;
  std::vector<std::string> commands;
};
TelnetReceived DecodeTelnet(std::string_view bytes);

// The bytes of a NAWS subnegotiation (255s doubled) and of a TTYPE IS.
std::string WindowSizeBytes(int columns, int rows);
std::string TerminalTypeBytes(std::string_view type);

class TelnetTestClient {
 public:
  explicit TelnetTestClient(int fd) : fd_(fd) {}
  // Connected to 127.0.0.1:port, from the loopback address from (127.0.0.1 when empty; any of
  // 127.0.0.0/8 is this machine's, so many callers' addresses can be had); fd() < 0 when the
  // connection failed.
  static TelnetTestClient Connect(int port, const char* from = nullptr);
  TelnetTestClient(TelnetTestClient&& other) noexcept
      : fd_(other.fd_), received_(std::move(other.received_)), ended_(other.ended_) {
    other.fd_ = -1;
  }
  TelnetTestClient& operator=(TelnetTestClient&& other) noexcept {
    std::swap(fd_, other.fd_);
    std::swap(received_, other.received_);
    std::swap(ended_, other.ended_);
    return *this;
  }
  TelnetTestClient(const TelnetTestClient&) = delete;
  ~TelnetTestClient();
  int fd() const { return fd_; }

  // Sends bytes, in separate writes of pieceSize bytes (0: one write).
  void Send(std::string_view bytes, size_t pieceSize = 0);
  // Reads for at most timeoutMs until the raw bytes received so far hold text, or the line ends.
  bool ReadUntil(std::string_view text, int timeoutMs);
  // Reads until the server closes the connection (true) or timeoutMs pass (false).
  bool ReadToEnd(int timeoutMs);
  // Answers as SyncTERM does: agrees to what the server offers, gives its type on TTYPE SEND and its
  // size on DO NAWS; for at most timeoutMs, until the server's data holds text.
  bool AnswerUntil(std::string_view type, int columns, int rows, std::string_view text, int timeoutMs);
  void HangUp();

  const std::string& Received() const { return received_; }  // raw, as it came
  TelnetReceived Decoded() const { return DecodeTelnet(received_); }

 private:
  bool ReadSome(int timeoutMs);  // false at the end of the line or when nothing came in time
  int fd_ = -1;
  std::string received_;
  bool ended_ = false;
};
