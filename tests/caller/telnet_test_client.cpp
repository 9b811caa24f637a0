#include "telnet_test_client.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

const uint8_t Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Se = 240;

std::string OptionName(uint8_t option) {
  switch (option) {
    case 0: return "BINARY";
    case 1: return "ECHO";
    case 3: return "SGA";
    case 24: return "TTYPE";
    case 31: return "NAWS";
    default: return std::to_string(option);
  }
}

std::string NegotiationName(uint8_t command) {
  switch (command) {
    case Will: return "WILL";
    case Wont: return "WONT";
    case Do: return "DO";
    default: return "DONT";
  }
}

std::string SubnegotiationName(uint8_t option, const std::string& body) {
  std::string name = "SB " + OptionName(option);
  if (option == 24 && body == "\x01") return name + " SEND";
  // A space character, not a one-letter string, before the number: g++ 12 warns wrongly of " " +
  // std::string at -O3 (-Wrestrict, GCC bug 105329).
  for (unsigned char byte : body) name += ' ' + std::to_string(byte);
  return name;
}

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : int(left);
}

}  // namespace

TelnetReceived DecodeTelnet(std::string_view bytes) {
  TelnetReceived out;
  for (size_t i = 0; i < bytes.size(); i++) {
    uint8_t byte = uint8_t(bytes[i]);
    if (byte != Iac) {
      out.data += char(byte);
      continue;
    }
    if (++i >= bytes.size()) break;
    uint8_t command = uint8_t(bytes[i]);
    if (command == Iac) {
      out.data += char(Iac);
    } else if (command >= Will && command <= Dont) {
      if (++i >= bytes.size()) break;
      out.commands.push_back(NegotiationName(command) + " " + OptionName(uint8_t(bytes[i])));
    } else if (command == Sb) {
      if (++i >= bytes.size()) break;
      uint8_t option = uint8_t(bytes[i]);
      std::string body;
      while (++i < bytes.size()) {
        if (uint8_t(bytes[i]) != Iac) {
          body += bytes[i];
        } else if (i + 1 < bytes.size() && uint8_t(bytes[i + 1]) == Iac) {
          body += char(Iac), i++;
        } else {
          i++;  // IAC SE
          break;
        }
      }
      out.commands.push_back(SubnegotiationName(option, body));
    } else {
      out.commands.push_back("IAC " + std::to_string(command));
    }
  }
  return out;
}

std::string WindowSizeBytes(int columns, int rows) {
  std::string bytes = "\xff\xfa\x1f";
  for (int value : {columns >> 8, columns & 0xff, rows >> 8, rows & 0xff}) {
    bytes += char(value);
    if (value == 0xff) bytes += char(value);
  }
  return bytes + "\xff\xf0";
}

std::string TerminalTypeBytes(std::string_view type) {
  return std::string("\xff\xfa\x18\x00", 4) + std::string(type) + "\xff\xf0";
}

TelnetTestClient TelnetTestClient::Connect(int port, const char* from) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (from) {
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, from, &source.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
      close(fd);
      return TelnetTestClient(-1);
    }
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int on = 1;  // its answers go at once, as an interactive terminal's do
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    fd = -1;
  }
  return TelnetTestClient(fd);
}

TelnetTestClient::~TelnetTestClient() { HangUp(); }

void TelnetTestClient::HangUp() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void TelnetTestClient::Send(std::string_view bytes, size_t pieceSize) {
  if (pieceSize == 0) pieceSize = bytes.size();
  for (size_t at = 0; at < bytes.size();) {
    ssize_t n = send(fd_, bytes.data() + at, std::min(pieceSize, bytes.size() - at), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += size_t(n);
  }
}

bool TelnetTestClient::ReadSome(int timeoutMs) {
  if (ended_ || fd_ < 0) return false;
  pollfd readable{fd_, POLLIN, 0};
  if (poll(&readable, 1, timeoutMs) <= 0) return false;
  char buffer[65536];
  ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  if (n <= 0) {
    ended_ = true;
    return false;
  }
  received_.append(buffer, size_t(n));
  return true;
}

bool TelnetTestClient::ReadUntil(std::string_view text, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (received_.find(text) == std::string::npos)
    if (!ReadSome(MsLeft(deadline)) && (ended_ || MsLeft(deadline) == 0)) return false;
  return true;
}

bool TelnetTestClient::ReadToEnd(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!ended_)
    if (!ReadSome(MsLeft(deadline)) && !ended_ && MsLeft(deadline) == 0) return false;
  return true;
}

bool TelnetTestClient::AnswerUntil(std::string_view type, int columns, int rows, std::string_view text, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t answered = 0;  // commands of the server's already answered
  for (;;) {
    TelnetReceived got = DecodeTelnet(received_);
    for (; answered < got.commands.size(); answered++) {
      const std::string& command = got.commands[answered];
      if (command == "DO TTYPE") Send("\xff\xfb\x18");
      else if (command == "DO NAWS") Send("\xff\xfb\x1f" + WindowSizeBytes(columns, rows));
      else if (command == "SB TTYPE SEND") Send(TerminalTypeBytes(type));
      else if (command == "DO BINARY") Send(std::string("\xff\xfb\x00", 3));
      else if (command == "WILL BINARY") Send(std::string("\xff\xfd\x00", 3));
      else if (command == "DO SGA") Send("\xff\xfb\x03");
      else if (command == "WILL SGA") Send("\xff\xfd\x03");
      else if (command == "WILL ECHO") Send("\xff\xfd\x01");
    }
    if (got.data.find(text) != std::string::npos) return true;
    if (!ReadSome(MsLeft(deadline)) && (ended_ || MsLeft(deadline) == 0)) return false;
  }
}
