#include "host/caller/call_service.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "host/caller/call_log.h"
#include "host/caller/proxy_header.h"
#include "host/caller/service_log.h"
#include "host/caller/socket_activation.h"
#include "host/caller/stop_signal.h"
#include "host/caller/telnet_line.h"
#include "host/caller/websocket_framing.h"
#include "host/caller/websocket_upgrade.h"
#include "host/run/exit_statuses.h"
#include "host/text/message_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// A busy caller's socket is kept this long after the busy line, reading what the caller sends, so
// that closing it does not reset the connection before the line is read; at most so many at once.
const auto BusyLinger = std::chrono::seconds(2);
const size_t MaxLingering = 64;
// Connections from a load balancer whose PROXY header has not come yet, at most.
const size_t MaxAwaitingHeaders = 256;
// After SIGTERM, how long the calls have to end before they are killed.
const auto StopGrace = std::chrono::seconds(10);
// When no descriptor is left for a new call, accepting waits this long.
const auto AcceptPause = std::chrono::milliseconds(100);
// How long the service's end waits for its last lines to go out to a log that lags.
const int LastLogMs = 500;
// After the last page went out (or LastWordsMs passed), how long a call's end waits for the caller
// to close, so that the close does not reset the connection.
const int HangUpMs = 500;

const int ServiceSignals[] = {SIGCHLD, SIGTERM, SIGINT, SIGHUP};

int MillisecondsUntil(Clock::time_point when) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  return int(std::clamp<long long>(left + 1, 0, 60000));
}

// Reads and drops what a caller sent; false at the end of the connection.
bool DrainInput(int fd) {
  char buffer[4096];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
  }
}

// Our side closed for writing, then the caller's end awaited a little before the descriptor goes.
void HangUpGently(int fd, int waitMs) {
  shutdown(fd, SHUT_WR);
  auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  while (DrainInput(fd) && Clock::now() < deadline) {
    pollfd readable{fd, POLLIN, 0};
    poll(&readable, 1, MillisecondsUntil(deadline));
  }
  close(fd);
}

class Service {
 public:
  Service(int listenFd, const ServiceLimits& limits, bool proxyProtocol, ServeCall serveCall, ServiceLog& log)
      : listenFd_(listenFd), limits_(limits), proxyProtocol_(proxyProtocol), serveCall_(serveCall), log_(log) {}
  int Run();

 private:
  struct Call {
    pid_t pid;
    std::string caller, addressKey;
    std::time_t startedAt;
    Clock::time_point started;
  };
  struct Lingering {
    int fd;
    Clock::time_point until;
  };
  // A connection from a load balancer whose PROXY header is still coming.
  struct AwaitingHeader {
    int fd;
    sockaddr_storage peer;  // the balancer's end, the caller where the header names none
    std::string received;   // the header so far, and not a byte past it
    std::time_t arrivedAt;
    Clock::time_point arrived, until;
  };

  void TakeSignals();
  void AcceptCalls();
  // A call for the caller at the end of fd, or the busy line where it may have none.
  void TakeCall(int fd, const sockaddr_storage& caller);
  void StartCall(int fd, const std::string& caller, const std::string& addressKey);
  void TendAwaiting(const std::vector<pollfd>& ready, size_t first);
  // Reads what the connection has of its header; false once the connection is done with (refused,
  // closed, or its call taken).
  bool ReadHeader(AwaitingHeader& awaiting);
  [[noreturn]] void RunCall(int fd);
  void TurnAway(int fd, const std::string& caller, const char* heard, const std::string& logged);
  int CallsFrom(const std::string& addressKey) const;
  void ReapCalls();
  void BeginStop();
  void TendLingering(const std::vector<pollfd>& ready, size_t first);
  int PollTimeoutMs() const;

  int listenFd_;
  const ServiceLimits limits_;
  const bool proxyProtocol_;  // every connection's first bytes are a PROXY header naming the caller
  ServeCall serveCall_;
  ServiceLog& log_;
  int signalFd_ = -1;
  sigset_t foundMask_;
  std::vector<Call> calls_;
  std::vector<Lingering> lingering_;
  std::vector<AwaitingHeader> awaiting_;
  bool stopping_ = false;
  bool killed_ = false;
  Clock::time_point stopDeadline_, acceptPausedUntil_;
};

int Service::Run() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : ServiceSignals) sigaddset(&signals, signal);
  sigprocmask(SIG_BLOCK, &signals, &foundMask_);
  signalFd_ = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
  signal(SIGPIPE, SIG_IGN);  // a log on a closed pipe must not end the service
  while (!(stopping_ && calls_.empty())) {
    std::vector<pollfd> watched{{signalFd_, POLLIN, 0}};
    bool accepting = listenFd_ >= 0 && Clock::now() >= acceptPausedUntil_;
    if (accepting) watched.push_back({listenFd_, POLLIN, 0});
    size_t logAt = watched.size();
    watched.push_back({log_.WaitingFd(), POLLOUT, 0});  // a negative descriptor is passed over
    size_t firstLingering = watched.size();
    for (const Lingering& busy : lingering_) watched.push_back({busy.fd, POLLIN, 0});
    size_t firstAwaiting = watched.size();
    for (const AwaitingHeader& awaiting : awaiting_) watched.push_back({awaiting.fd, POLLIN, 0});
    if (poll(watched.data(), watched.size(), PollTimeoutMs()) < 0 && errno != EINTR) break;
    if (watched[0].revents) TakeSignals();
    if (watched[logAt].revents) log_.Flush();
    TendLingering(watched, firstLingering);
    TendAwaiting(watched, firstAwaiting);
    if (accepting && watched[1].revents && listenFd_ >= 0) AcceptCalls();
    if (stopping_ && !killed_ && Clock::now() >= stopDeadline_) {
      for (const Call& call : calls_) kill(call.pid, SIGKILL);
      killed_ = true;
    }
  }
  for (const Lingering& busy : lingering_) close(busy.fd);
  for (const AwaitingHeader& awaiting : awaiting_) close(awaiting.fd);
  if (listenFd_ >= 0) close(listenFd_);
  close(signalFd_);
  sigprocmask(SIG_SETMASK, &foundMask_, nullptr);
  log_.Write("quorvale: stopped taking calls\n");
  log_.FlushBeforeEnd(LastLogMs);
  return 0;
}

int Service::PollTimeoutMs() const {
  Clock::time_point next = Clock::time_point::max();
  for (const Lingering& busy : lingering_) next = std::min(next, busy.until);
  for (const AwaitingHeader& awaiting : awaiting_) next = std::min(next, awaiting.until);
  if (listenFd_ >= 0 && acceptPausedUntil_ > Clock::now()) next = std::min(next, acceptPausedUntil_);
  if (stopping_ && !killed_) next = std::min(next, stopDeadline_);
  return next == Clock::time_point::max() ? -1 : MillisecondsUntil(next);
}

void Service::TakeSignals() {
  signalfd_siginfo info;
  while (read(signalFd_, &info, sizeof info) == ssize_t(sizeof info)) {
    if (info.ssi_signo == SIGCHLD) ReapCalls();
    else BeginStop();
  }
  ReapCalls();  // a SIGCHLD may have come before the signals were blocked
}

void Service::AcceptCalls() {
  for (;;) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
        acceptPausedUntil_ = Clock::now() + AcceptPause;  // the caller waits in the queue meanwhile
      return;
    }
    if (!proxyProtocol_) {
      TakeCall(fd, address);
      continue;
    }
    if (stopping_ || awaiting_.size() >= MaxAwaitingHeaders) {
      if (!stopping_)
        log_.Write(CallLogLine(std::time(nullptr), CallerName(address),
                               "refused: too many connections waiting for their PROXY header", 0));
      close(fd);
      continue;
    }
    // The caller is named by the header; its call is taken once the header is in.
    awaiting_.push_back({fd, address, "", std::time(nullptr), Clock::now(),
                         Clock::now() + std::chrono::milliseconds(ProxyHeaderWaitMs)});
    if (!ReadHeader(awaiting_.back())) awaiting_.pop_back();
  }
}

void Service::TakeCall(int fd, const sockaddr_storage& address) {
  std::string caller = CallerName(address), addressKey = AddressKey(address);
  if (int(calls_.size()) >= limits_.lines) {
    TurnAway(fd, caller, BusyLine, "busy");
  } else if (CallsFrom(addressKey) >= limits_.linesPerAddress) {
    TurnAway(fd, caller, AddressBusyLine,
             "turned away: " + std::to_string(limits_.linesPerAddress) + " calls from its address already");
  } else {
    StartCall(fd, caller, addressKey);
  }
}

void Service::TendAwaiting(const std::vector<pollfd>& ready, size_t first) {
  auto now = Clock::now();
  std::vector<AwaitingHeader> kept;
  for (size_t i = 0; i < awaiting_.size(); i++) {
    AwaitingHeader& awaiting = awaiting_[i];
    bool readable = first + i < ready.size() && ready[first + i].revents;
    if (readable && !ReadHeader(awaiting)) continue;
    if (now >= awaiting.until || stopping_) {
      double seconds = std::chrono::duration<double>(now - awaiting.arrived).count();
      log_.Write(CallLogLine(awaiting.arrivedAt, CallerName(awaiting.peer),
                             stopping_ ? "closed: the service is stopping"
                                       : "refused: no PROXY header within " + std::to_string(ProxyHeaderWaitMs / 1000) + " s",
                             seconds));
      close(awaiting.fd);
      continue;
    }
    kept.push_back(std::move(awaiting));
  }
  awaiting_.swap(kept);
}

bool Service::ReadHeader(AwaitingHeader& awaiting) {
  for (;;) {
    char bytes[MaxProxyHeaderBytes];
    size_t wanted = std::min(ProxyHeaderBytesWanted(awaiting.received), sizeof bytes);
    ssize_t n = recv(awaiting.fd, bytes, wanted, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    std::string ending;
    if (n <= 0) {
      ending = "closed before its PROXY header";
    } else {
      awaiting.received.append(bytes, size_t(n));
      ProxyHeader header = ReadProxyHeader(awaiting.received);
      if (header.state == ProxyHeader::State::NeedMore) continue;
      if (header.state == ProxyHeader::State::Done) {
        TakeCall(awaiting.fd, header.caller.empty() ? awaiting.peer : header.address);
        return false;
      }
      ending = "refused: " + header.error;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - awaiting.arrived).count();
    log_.Write(CallLogLine(awaiting.arrivedAt, CallerName(awaiting.peer), ending, seconds));
    close(awaiting.fd);
    return false;
  }
}

int Service::CallsFrom(const std::string& addressKey) const {
  return int(std::count_if(calls_.begin(), calls_.end(), [&](const Call& call) { return call.addressKey == addressKey; }));
}

void Service::StartCall(int fd, const std::string& caller, const std::string& addressKey) {
  std::fflush(nullptr);  // nothing buffered twice
  pid_t pid = fork();
  if (pid == 0) RunCall(fd);
  if (pid < 0) {
    TurnAway(fd, caller, BusyLine, "busy");
    return;
  }
  close(fd);
  calls_.push_back({pid, caller, addressKey, std::time(nullptr), Clock::now()});
}

// In the call's own process: nothing of the service's is kept but the caller's socket.
void Service::RunCall(int fd) {
  pid_t service = getppid();
  close(signalFd_);
  if (listenFd_ >= 0) close(listenFd_);
  if (log_.OwnFd() >= 0) close(log_.OwnFd());
  for (const Lingering& busy : lingering_) close(busy.fd);
  for (const AwaitingHeader& awaiting : awaiting_)
    if (awaiting.fd != fd) close(awaiting.fd);  // the call's own may be among them, its header just in
  setpgid(0, 0);                      // a Ctrl-C at the service's terminal goes to the service alone
  prctl(PR_SET_PDEATHSIG, SIGTERM);   // a service that dies ends its calls too
  if (getppid() != service) raise(SIGTERM);
  for (int signal : ServiceSignals) std::signal(signal, SIG_DFL);
  int stopFd = StopSignalFd();
  sigprocmask(SIG_SETMASK, &foundMask_, nullptr);
  // The negotiation's small answers go at once, not held for the caller's delayed acknowledgement.
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  std::string refusal;
  LineKind kind = TakeWebSocketUpgrade(fd, refusal);
  if (kind == LineKind::Refused) {
    HangUpGently(fd, HangUpMs);
    _exit(WebSocketRefusedStatus);
  }
  int status;
  {
    std::optional<WebSocketFraming> framing;
    if (kind == LineKind::WebSocket) framing.emplace();
    TelnetLine line(fd, TelnetLine::Negotiation::Offer, {.stopFd = stopFd}, framing ? &*framing : nullptr);
    status = serveCall_(line);
    line.SayGoodbye();
    SendPendingBeforeEnd(line, LastWordsMs);
    if (line.HungUp()) status = HungUpStatus;
  }
  HangUpGently(fd, HangUpMs);
  std::fflush(nullptr);
  _exit(status & 0xff);
}

void Service::TurnAway(int fd, const std::string& caller, const char* heard, const std::string& logged) {
  if (send(fd, heard, std::strlen(heard), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
  }  // a caller already gone hears nothing
  shutdown(fd, SHUT_WR);
  if (lingering_.size() < MaxLingering) lingering_.push_back({fd, Clock::now() + BusyLinger});
  else DrainInput(fd), close(fd);
  log_.Write(CallLogLine(std::time(nullptr), caller, logged, 0));
}

void Service::TendLingering(const std::vector<pollfd>& ready, size_t first) {
  auto now = Clock::now();
  std::vector<Lingering> kept;
  for (size_t i = 0; i < lingering_.size(); i++) {
    const Lingering& busy = lingering_[i];
    bool open = !(first + i < ready.size() && ready[first + i].revents) || DrainInput(busy.fd);
    if (open && now < busy.until) kept.push_back(busy);
    else close(busy.fd);
  }
  lingering_.swap(kept);
}

void Service::ReapCalls() {
  int status;
  pid_t pid;
  while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
    auto call = std::find_if(calls_.begin(), calls_.end(), [pid](const Call& c) { return c.pid == pid; });
    if (call == calls_.end()) continue;
    double seconds = std::chrono::duration<double>(Clock::now() - call->started).count();
    log_.Write(CallLogLine(call->startedAt, call->caller, CallEnding(status), seconds));
    calls_.erase(call);
  }
}

void Service::BeginStop() {
  if (stopping_) return;
  stopping_ = true;
  stopDeadline_ = Clock::now() + StopGrace;
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
  for (const Call& call : calls_) kill(call.pid, SIGTERM);
}

// Where a listening socket listens: 127.0.0.1:2323, [::]:23.
std::string ListeningName(int fd) {
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return "?";
  return CallerName(bound);
}

bool ParsePort(std::string_view text, int& port) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  port = std::stoi(std::string(text));
  return port >= 1 && port <= 65535;
}

bool IsNumericAddress(const std::string& host, bool ipv6) {
  unsigned char address[16];
  return inet_pton(ipv6 ? AF_INET6 : AF_INET, host.c_str(), address) == 1;
}

}  // namespace

bool ParseServiceAddress(std::string_view text, ServiceAddress& address, std::string& error) {
  const std::string usage = "give [ADDR:]PORT, such as 2323, 0.0.0.0:2323 or [::1]:2323, or systemd";
  if (text == HandedOverAddressName) {
    address = ServiceAddress{};
    address.handedOver = true;
    return true;
  }
  size_t colon = text.rfind(':');
  std::string_view portText = colon == std::string_view::npos ? text : text.substr(colon + 1);
  // The quote before a string is a character ('\'' + text): a one-letter string there ("'" +
  // text) gets a false -Wrestrict from g++ 12 at -O3 (GCC bug 105329).
  if (!ParsePort(portText, address.port)) {
    error = '\'' + QuotedForMessage(portText) + "' is no port (1 to 65535): " + usage;
    return false;
  }
  if (colon == std::string_view::npos) {
    address.host = "127.0.0.1";
    return true;
  }
  std::string host(text.substr(0, colon));
  bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) host = host.substr(1, host.size() - 2);
  if (!bracketed && host.find(':') != std::string::npos) {
    error = "an IPv6 address goes in brackets: [" + QuotedForMessage(host) + "]:" + std::string(portText);
    return false;
  }
  if (!IsNumericAddress(host, bracketed)) {
    error = '\'' + QuotedForMessage(host) + "' is no numeric " + (bracketed ? "IPv6" : "IPv4") + " address: " + usage;
    return false;
  }
  address.host = host;
  return true;
}

bool ParseLineCount(std::string_view text, int& lines, std::string& error) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string_view::npos ||
      (lines = std::stoi(std::string(text))) < 1 || lines > MaxLines) {
    error = '\'' + QuotedForMessage(text) + "' is no number of lines: give 1 to " + std::to_string(MaxLines);
    return false;
  }
  return true;
}

int OpenServiceSocket(const ServiceAddress& address, std::string& error) {
  addrinfo hints{};
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string where = (address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host) + ":" +
                      std::to_string(address.port);
  int failed = getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &found);
  if (failed) {
    error = "cannot listen on " + where + ": " + gai_strerror(failed);
    return -1;
  }
  int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int on = 1;
  if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (fd < 0 || bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0) {
    error = "cannot listen on " + where + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  return fd;
}

std::string AddressKey(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    return text;
  }
  if (address.ss_family != AF_INET6) return text;
  in6_addr ip = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
  if (IN6_IS_ADDR_V4MAPPED(&ip)) {
    inet_ntop(AF_INET, &ip.s6_addr[12], text, sizeof text);
    return text;
  }
  std::fill(ip.s6_addr + 8, ip.s6_addr + 16, 0);  // the prefix a caller's network hands out alone
  inet_ntop(AF_INET6, &ip, text, sizeof text);
  return std::string(text) + "/64";
}

int ServeCalls(int listenFd, const ServiceLimits& limits, ServeCall serveCall, bool proxyProtocol) {
  ServiceLog log(STDERR_FILENO);
  return Service(listenFd, limits, proxyProtocol, serveCall, log).Run();
}

int RunService(const ServiceAddress& address, const ServiceLimits& limits, ServeCall serveCall, bool proxyProtocol) {
  signal(SIGPIPE, SIG_IGN);  // a log on a pipe whose reader has gone must not end the service
  std::string error;
  int listenFd = address.handedOver ? HandedOverListeningSocket(error) : OpenServiceSocket(address, error);
  ServiceLog log(STDERR_FILENO);
  if (listenFd < 0) {
    log.Write("quorvale: " + error + "\n");
    log.FlushBeforeEnd(LastLogMs);
    return FailureStatus;
  }
  log.Write("quorvale: taking calls on " + ListeningName(listenFd) + (address.handedOver ? " (systemd's socket)" : "") +
            ", " + std::to_string(limits.lines) + " lines, " + std::to_string(limits.linesPerAddress) +
            " from one address" + (proxyProtocol ? ", each behind a PROXY header" : "") + "\n");
  return Service(listenFd, limits, proxyProtocol, serveCall, log).Run();
}
