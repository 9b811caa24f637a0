// The telnet service with a stand-in call, on a free port of 127.0.0.1, which it writes on standard
// output: caller_stand_in_service LINES [--flood] [--per-address N] (by default as many as LINES)
// [--proxy-protocol]. Its log goes to standard error.
#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/caller/call_service.h"
#include "stand_in_call.h"

int main(int argc, char** argv) {
  int lines = DefaultLines;
  std::string error;
  if (argc < 2 || !ParseLineCount(argv[1], lines, error)) {
    std::fprintf(stderr, "usage: caller_stand_in_service LINES [--flood] %s\n", error.c_str());
    return 2;
  }
  ServiceLimits limits{lines, lines};
  bool flood = false, proxyProtocol = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--flood") == 0) flood = true;
    if (std::strcmp(argv[i], "--proxy-protocol") == 0) proxyProtocol = true;
    if (std::strcmp(argv[i], "--per-address") == 0 && i + 1 < argc &&
        !ParseLineCount(argv[++i], limits.linesPerAddress, error)) {
      std::fprintf(stderr, "--per-address: %s\n", error.c_str());
      return 2;
    }
  }
  int listenFd = OpenServiceSocket({"127.0.0.1", 0}, error);
  if (listenFd < 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
  std::printf("%d\n", ntohs(bound.sin_port));
  std::fflush(stdout);
  return ServeCalls(listenFd, limits, flood ? FloodingCall : EchoingCall, proxyProtocol);
}
