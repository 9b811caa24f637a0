#include "host/caller/call_log.h"

#include <netdb.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>

#include "host/run/exit_statuses.h"

std::string CallerName(const sockaddr_storage& address) {
  char host[NI_MAXHOST] = "?", port[NI_MAXSERV] = "?";
  getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host, sizeof host, port, sizeof port,
              NI_NUMERICHOST | NI_NUMERICSERV);
  if (address.ss_family == AF_INET6) return std::string("[") + host + "]:" + port;
  return std::string(host) + ":" + port;
}

std::string CallEnding(int waitStatus) {
  if (WIFEXITED(waitStatus)) {
    if (WEXITSTATUS(waitStatus) == HungUpStatus) return "hung up";
    if (WEXITSTATUS(waitStatus) == BrokenOffStatus) return "broken off by a second Ctrl-C (exit status 130)";
    if (WEXITSTATUS(waitStatus) == StalledStatus) return "hung up on: the caller took nothing for a minute (exit status 141)";
    if (WEXITSTATUS(waitStatus) == WebSocketRefusedStatus) return "refused: a bad WebSocket request (answered 400)";
    return "exit status " + std::to_string(WEXITSTATUS(waitStatus));
  }
  if (WIFSIGNALED(waitStatus)) {
    int signal = WTERMSIG(waitStatus);
    return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
  }
  return "wait status " + std::to_string(waitStatus);
}

std::string CallLogLine(std::time_t startedAt, const std::string& caller, const std::string& ending, double seconds) {
  return LogLineOf(startedAt, "call from " + caller, ending, seconds);
}

std::string LogLineOf(std::time_t startedAt, const std::string& what, const std::string& ending, double seconds) {
  std::tm local{};
  localtime_r(&startedAt, &local);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  char length[32];
  std::snprintf(length, sizeof length, "%.1f s", seconds);
  return std::string("quorvale: ") + when + " " + what + ": " + ending + ", " + length + "\n";
}
