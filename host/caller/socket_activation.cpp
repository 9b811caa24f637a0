#include "host/caller/socket_activation.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// A decimal number of at most nine digits; -1 for anything else (missing included).
long long NumberIn(const char* text) {
  if (!text || !*text || std::strlen(text) > 9 || std::strspn(text, "0123456789") != std::strlen(text)) return -1;
  return std::atoll(text);
}

// Why fd is no listening stream socket, or nothing.
std::string WhyNotListening(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0) return "descriptor 3 is not open";
  if (!S_ISSOCK(status.st_mode)) return "descriptor 3 is no socket";
  int type = 0, listening = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
    return "descriptor 3 is no stream socket (the socket unit wants ListenStream=)";
  length = sizeof listening;
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || !listening)
    return "descriptor 3 is a socket that does not listen (the socket unit wants Accept=no)";
  return std::string();
}

}  // namespace

int HandedOverListeningSocket(std::string& error) {
  long long pid = NumberIn(std::getenv("LISTEN_PID")), count = NumberIn(std::getenv("LISTEN_FDS"));
  bool named = std::getenv("LISTEN_FDS") != nullptr;
  for (const char* variable : {"LISTEN_PID", "LISTEN_FDS", "LISTEN_FDNAMES"}) unsetenv(variable);
  const std::string prefix = "no socket handed over by systemd: ";
  if (!named) {
    error = prefix + "LISTEN_FDS is not set (run it from a socket unit, or give [ADDR:]PORT)";
    return -1;
  }
  if (pid != getpid()) {
    error = prefix + "LISTEN_PID does not name this process";
    return -1;
  }
  if (count != 1) {
    error = prefix + "LISTEN_FDS is not 1 (the socket unit wants one ListenStream=)";
    return -1;
  }
  std::string why = WhyNotListening(FirstHandedOverFd);
  if (!why.empty()) {
    error = prefix + why;
    return -1;
  }
  int flags = fcntl(FirstHandedOverFd, F_GETFL);
  fcntl(FirstHandedOverFd, F_SETFL, flags | O_NONBLOCK);
  fcntl(FirstHandedOverFd, F_SETFD, FD_CLOEXEC);
  return FirstHandedOverFd;
}
