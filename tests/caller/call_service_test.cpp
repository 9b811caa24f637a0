// The telnet service with the echoing stand-in call, run as a process of its own and called over
// loopback: what a caller hears, the busy line, callers who hang up, stop reading or come in a
// crowd, the log, and SIGTERM with calls running. Afterwards the service holds no child and no
// descriptor it did not have before.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <regex>

#include "host/caller/call_log.h"
#include "host/caller/call_service.h"
#include "host/run/exit_statuses.h"
#include "service_process.h"
#include "telnet_test_client.h"

namespace {

const int Ms = 1;
const int Wait = 20000 * Ms;  // what a step may take at most on a loaded machine

// The service's descriptors and children come back to what they were once its calls have ended.
void ExpectNothingLeft(const ServiceProcess& service, int descriptorsBefore) {
  EXPECT_TRUE(service.WaitForNoChildren(Wait)) << service.Children().size() << " calls still running";
  for (int i = 0; i < 200 && service.DescriptorCount() != descriptorsBefore; i++) usleep(10000);
  EXPECT_EQ(service.DescriptorCount(), descriptorsBefore) << service.Descriptors();
}

TEST(CallService, ParsesItsAddress) {
  struct Case {
    const char* text;
    const char* host;  // nullptr: refused
    int port;
    const char* error;
  };
  const Case cases[] = {
      {"2323", "127.0.0.1", 2323, ""},
      {"0.0.0.0:23", "0.0.0.0", 23, ""},
      {"192.168.1.5:65535", "192.168.1.5", 65535, ""},
      {"[::1]:2323", "::1", 2323, ""},
      {"[::]:2323", "::", 2323, ""},
      {"", nullptr, 0, "'' is no port (1 to 65535)"},
      {"0", nullptr, 0, "'0' is no port (1 to 65535)"},
      {"65536", nullptr, 0, "'65536' is no port"},
      {"telnet", nullptr, 0, "'telnet' is no port"},
      {"127.0.0.1:", nullptr, 0, "'' is no port"},
      {":2323", nullptr, 0, "'' is no numeric IPv4 address"},
      {"localhost:2323", nullptr, 0, "'localhost' is no numeric IPv4 address"},
      {"1.2.3:2323", nullptr, 0, "'1.2.3' is no numeric IPv4 address"},
      {"::1:2323", nullptr, 0, "an IPv6 address goes in brackets: [::1]:2323"},
      {"[1.2.3.4]:2323", nullptr, 0, "'1.2.3.4' is no numeric IPv6 address"},
  };
  for (const Case& test : cases) {
    ServiceAddress address;
    std::string error;
    bool parsed = ParseServiceAddress(test.text, address, error);
    EXPECT_EQ(parsed, test.host != nullptr) << test.text << ": " << error;
    if (test.host) {
      EXPECT_EQ(address.host, test.host) << test.text;
      EXPECT_EQ(address.port, test.port) << test.text;
    } else {
      EXPECT_EQ(error.find(test.error), 0u) << test.text << ": " << error;
    }
  }
  ServiceAddress handedOver;
  std::string error;
  EXPECT_TRUE(ParseServiceAddress("systemd", handedOver, error));
  EXPECT_TRUE(handedOver.handedOver);
  int lines = 0;
  EXPECT_TRUE(ParseLineCount("32", lines, error));
  EXPECT_EQ(lines, 32);
  for (const char* wrong : {"0", "-1", "1001", "many", ""}) EXPECT_FALSE(ParseLineCount(wrong, lines, error)) << wrong;
}

// How the log says a call ended, from its process's wait status.
TEST(CallService, LogsHowACallEnded) {
  const std::pair<int, const char*> cases[] = {
      {0 << 8, "exit status 0"},
      {255 << 8, "exit status 255"},
      {HungUpStatus << 8, "hung up"},
      {BrokenOffStatus << 8, "broken off by a second Ctrl-C (exit status 130)"},
      {StalledStatus << 8, "hung up on: the caller took nothing for a minute (exit status 141)"},
      {SIGSEGV, "signal 11 (Segmentation fault)"},
  };
  for (const auto& [status, ending] : cases) EXPECT_EQ(CallEnding(status), ending);
}

TEST(CallService, RefusesAnAddressItCannotListenOn) {
  std::string error;
  int first = OpenServiceSocket({"127.0.0.1", 0}, error);
  ASSERT_GE(first, 0) << error;
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  getsockname(first, reinterpret_cast<sockaddr*>(&bound), &length);
  int port = ntohs(bound.sin_port);
  EXPECT_EQ(OpenServiceSocket({"127.0.0.1", port}, error), -1);
  EXPECT_EQ(error, "cannot listen on 127.0.0.1:" + std::to_string(port) + ": Address already in use");
  EXPECT_EQ(OpenServiceSocket({"192.0.2.1", 2323}, error), -1);  // an address this machine does not have
  EXPECT_EQ(error, "cannot listen on 192.0.2.1:2323: Cannot assign requested address");
  close(first);
}

TEST(CallService, ServesACallerWithTheFactsOfItsTerminal) {
  ServiceProcess service(STAND_IN_SERVICE, 4);
  TelnetTestClient caller = TelnetTestClient::Connect(service.Port());
  ASSERT_TRUE(caller.AnswerUntil("syncterm", 80, 25, "descriptors", Wait)) << caller.Received();
  TelnetReceived got = caller.Decoded();
  EXPECT_NE(got.data.find("terminal type=syncterm columns=80 rows=25\r\n"), std::string::npos) << got.data;
  caller.Send("hunter2\r\n\xff\xff\x01");
  ASSERT_TRUE(caller.AnswerUntil("syncterm", 80, 25, "\\x01", Wait)) << caller.Decoded().data;
  std::string typed;
  std::string data = caller.Decoded().data;
  for (std::smatch line; std::regex_search(data, line, std::regex("typed ([^\r]*)\r\n")); data = line.suffix())
    typed += line[1];
  EXPECT_EQ(typed, "hunter2\\x0d\\xff\\x01");
  caller.HangUp();
  ASSERT_TRUE(service.WaitForLog("hung up", 1, Wait)) << service.Log();
  std::string log = service.Log();
  EXPECT_TRUE(std::regex_search(log, std::regex("quorvale: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d call from "
                                                "127\\.0\\.0\\.1:\\d+: hung up, \\d+\\.\\d s\n")))
      << log;
  EXPECT_EQ(log.find("hunter2"), std::string::npos) << "the log holds nothing the caller typed";
}

// A caller's process holds its own socket and nothing else of the service's (no listening socket,
// no other caller's, no signalfd).
TEST(CallService, ACallHoldsNoDescriptorOfTheService) {
  ServiceProcess service(STAND_IN_SERVICE, 4);
  TelnetTestClient first = TelnetTestClient::Connect(service.Port());
  ASSERT_TRUE(first.AnswerUntil("x", 80, 25, "descriptors", Wait));
  TelnetTestClient second = TelnetTestClient::Connect(service.Port());
  ASSERT_TRUE(second.AnswerUntil("x", 80, 25, "\r\ndescriptors", Wait));
  for (TelnetTestClient* caller : {&first, &second})
    EXPECT_NE(caller->Decoded().data.find("descriptors sockets=1 signalfds=0\r\n"), std::string::npos)
        << caller->Decoded().data;
}

TEST(CallService, ACallerWhoSendsNothingIsStillServed) {
  ServiceProcess service(STAND_IN_SERVICE, 4);
  TelnetTestClient caller = TelnetTestClient::Connect(service.Port());
  ASSERT_TRUE(caller.ReadUntil("terminal type= columns=0 rows=0\r\n", Wait)) << caller.Received();
}

TEST(CallService, ACallerWhoHangsUpAtOnceEndsTheCall) {
  ServiceProcess service(STAND_IN_SERVICE, 8);
  int before = service.DescriptorCount();
  for (int i = 0; i < 5; i++) TelnetTestClient::Connect(service.Port()).HangUp();
  ASSERT_TRUE(service.WaitForLog("hung up", 5, Wait)) << service.Log();
  ExpectNothingLeft(service, before);
}

TEST(CallService, OneCallerMoreHearsTheBusyLineAndIsHungUp) {
  ServiceProcess service(STAND_IN_SERVICE, 2);
  TelnetTestClient first = TelnetTestClient::Connect(service.Port()), second = TelnetTestClient::Connect(service.Port());
  ASSERT_TRUE(first.ReadUntil("descriptors", Wait));
  ASSERT_TRUE(second.ReadUntil("descriptors", Wait));
  TelnetTestClient third = TelnetTestClient::Connect(service.Port());
  third.Send("\xff\xfd\x03\xff\xfb\x18");  // a terminal's own offers do not keep it on the line
  ASSERT_TRUE(third.ReadToEnd(Wait));
  EXPECT_EQ(third.Received(), "all lines are busy, call again later\r\n");
  EXPECT_TRUE(service.WaitForLog(": busy, 0.0 s\n", 1, Wait)) << service.Log();
  first.HangUp();
  ASSERT_TRUE(service.WaitForLog("hung up", 1, Wait));
  TelnetTestClient fourth = TelnetTestClient::Connect(service.Port());
  EXPECT_TRUE(fourth.ReadUntil("descriptors", Wait)) << "a line came free: " << fourth.Received();
}

// One caller takes every line it can: the rest of its connections hear the busy line, and once it
// hangs up the lines serve others.
TEST(CallService, ACallerWhoOpensManyConnections) {
  ServiceProcess service(STAND_IN_SERVICE, 8);
  int before = service.DescriptorCount();
  std::vector<TelnetTestClient> hog;
  for (int i = 0; i < 40; i++) hog.push_back(TelnetTestClient::Connect(service.Port()));
  int served = 0, busy = 0;
  for (TelnetTestClient& connection : hog) {
    ASSERT_TRUE(connection.ReadUntil("\n", Wait));
    if (connection.Received() == BusyLine) busy++;
    else if (connection.ReadUntil("descriptors", Wait)) served++;
  }
  EXPECT_EQ(served, 8);
  EXPECT_EQ(busy, 32);
  hog.clear();
  TelnetTestClient other = TelnetTestClient::Connect(service.Port());
  for (int attempt = 0; attempt < 100 && !other.ReadUntil("descriptors", Wait); attempt++)
    other = TelnetTestClient::Connect(service.Port());  // until the hog's calls have ended
  EXPECT_NE(other.Received().find("descriptors"), std::string::npos);
  other.HangUp();
  ExpectNothingLeft(service, before);
}

// A caller who stops reading while the call sends without end: the other callers are served and
// their data flows.
TEST(CallService, ACallerWhoStopsReadingTouchesNoOtherCall) {
  ServiceProcess service(STAND_IN_SERVICE, 3, true);
  TelnetTestClient stuck = TelnetTestClient::Connect(service.Port());
  ASSERT_TRUE(stuck.ReadUntil("terminal type=", Wait));  // and reads no more
  TelnetTestClient reading = TelnetTestClient::Connect(service.Port());
  ASSERT_TRUE(reading.ReadUntil(std::string(1 << 20, '#'), 60000)) << reading.Received().size() << " bytes";
  TelnetTestClient later = TelnetTestClient::Connect(service.Port());
  EXPECT_TRUE(later.ReadUntil("terminal type=", Wait));
  stuck.HangUp();
  EXPECT_TRUE(service.WaitForLog("hung up", 1, Wait));
}

// The part of an address whose calls are counted together: IPv4's whole address (also as an IPv6
// socket maps it), IPv6's first 64 bits.
TEST(CallService, CountsCallsByAddressAndIPv6ByItsPrefix) {
  auto key = [](const char* text) {
    sockaddr_storage address{};
    if (std::string(text).find(':') == std::string::npos) {
      auto& ipv4 = reinterpret_cast<sockaddr_in&>(address);
      ipv4.sin_family = AF_INET;
      inet_pton(AF_INET, text, &ipv4.sin_addr);
    } else {
      auto& ipv6 = reinterpret_cast<sockaddr_in6&>(address);
      ipv6.sin6_family = AF_INET6;
      inet_pton(AF_INET6, text, &ipv6.sin6_addr);
    }
    return AddressKey(address);
  };
  const std::pair<const char*, const char*> cases[] = {
      {"192.0.2.7", "192.0.2.7"},
      {"::ffff:192.0.2.7", "192.0.2.7"},
      {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:ffff::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::1", "::/64"},
  };
  for (const auto& [address, counted] : cases) EXPECT_EQ(key(address), counted) << address;
}

// One address takes its few lines and no more: its next connection hears so and is hung up, while
// callers from other addresses are served; a line it frees is its own again.
TEST(CallService, OneAddressHasAtMostItsLinesAndOthersAreServed) {
  ServiceProcess service(STAND_IN_SERVICE, 8, ServiceProcess::Options{.perAddress = 2});
  TelnetTestClient first = TelnetTestClient::Connect(service.Port()), second = TelnetTestClient::Connect(service.Port());
  ASSERT_TRUE(first.ReadUntil("descriptors", Wait));
  ASSERT_TRUE(second.ReadUntil("descriptors", Wait));
  TelnetTestClient third = TelnetTestClient::Connect(service.Port());
  ASSERT_TRUE(third.ReadToEnd(Wait));
  EXPECT_EQ(third.Received(), AddressBusyLine);
  EXPECT_TRUE(service.WaitForLog(": turned away: 2 calls from its address already, 0.0 s\n", 1, Wait)) << service.Log();
  for (const char* other : {"127.0.0.2", "127.0.0.3"}) {
    TelnetTestClient caller = TelnetTestClient::Connect(service.Port(), other);
    ASSERT_GE(caller.fd(), 0) << other;
    EXPECT_TRUE(caller.ReadUntil("descriptors", Wait)) << other << ": " << caller.Received();
  }
  first.HangUp();
  ASSERT_TRUE(service.WaitForLog("127.0.0.1:", 2, Wait)) << service.Log();  // the busy line, then the hang-up
  ASSERT_TRUE(service.WaitForLog("hung up", 1, Wait)) << service.Log();
  TelnetTestClient again = TelnetTestClient::Connect(service.Port());
  EXPECT_TRUE(again.ReadUntil("descriptors", Wait)) << again.Received();
}

// What a test does not read: a pipe, or a terminal that nobody reads (as one paused with Ctrl-S).
struct UnreadLog {
  const char* name;
  bool terminal;
};

// Standard error taking nothing (a pipe or a terminal nobody reads): the service goes on taking
// calls, ending them and hearing SIGTERM; what its log could not hold is dropped, and once standard
// error takes again, the next line is preceded by one saying how many lines were dropped.
TEST(CallService, AStalledLogNeverStopsTheService) {
  for (UnreadLog log : {UnreadLog{"a pipe", false}, UnreadLog{"a terminal", true}}) {
    SCOPED_TRACE(log.name);
    int ends[2];  // [0] the test's, unread until the end; [1] the service's standard error
    if (log.terminal) {
      ends[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      ASSERT_GE(ends[0], 0);
      ASSERT_EQ(grantpt(ends[0]), 0);
      ASSERT_EQ(unlockpt(ends[0]), 0);
      ends[1] = open(ptsname(ends[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
    } else {
      ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    }
    ASSERT_GE(ends[1], 0);
    ServiceProcess service(STAND_IN_SERVICE, 2, ServiceProcess::Options{.logFd = ends[1]});
    close(ends[1]);
    TelnetTestClient first = TelnetTestClient::Connect(service.Port()), second = TelnetTestClient::Connect(service.Port());
    ASSERT_TRUE(first.ReadUntil("descriptors", Wait));
    ASSERT_TRUE(second.ReadUntil("descriptors", Wait));
    // A log line for each: far more than a pipe or a terminal holds.
    for (int i = 0; i < 3000; i++) {
      TelnetTestClient busy = TelnetTestClient::Connect(service.Port());
      ASSERT_TRUE(busy.ReadToEnd(Wait)) << "connection " << i << " was not answered";
      ASSERT_EQ(busy.Received(), BusyLine) << "connection " << i;
    }
    first.HangUp();
    second.HangUp();
    EXPECT_TRUE(service.WaitForNoChildren(Wait)) << "calls that ended were not reaped";
    TelnetTestClient later = TelnetTestClient::Connect(service.Port());
    EXPECT_TRUE(later.ReadUntil("descriptors", Wait)) << later.Received();

    // Standard error read again: what it held, then the next line with the word of what was dropped.
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    std::string read;
    char buffer[65536];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) read.append(buffer, size_t(n));
    later.HangUp();
    std::regex dropped("quorvale: (\\d+) lines of the log dropped here: standard error took nothing for a while\r?\n"
                       "quorvale: [-0-9: ]+ call from 127\\.0\\.0\\.1:\\d+: hung up");
    std::smatch found;
    for (int i = 0; i < 2000 && !std::regex_search(read, found, dropped); i++) {
      pollfd readable{ends[0], POLLIN, 0};
      poll(&readable, 1, 10);
      for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) read.append(buffer, size_t(n));
    }
    ASSERT_TRUE(std::regex_search(read, found, dropped)) << read.substr(read.size() > 2000 ? read.size() - 2000 : 0);
    EXPECT_GT(std::stoi(found[1]), 0);
    int status = service.Stop(Wait);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(ends[0]);
  }
}

// Raises the limit on open descriptors to what the test's crowd needs.
void AllowDescriptors(rlim_t count) {
  rlimit limit;
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < count) limit.rlim_cur = std::min(count, limit.rlim_max);
  setrlimit(RLIMIT_NOFILE, &limit);
}

// 1000 connections at once: each is served or hears the busy line; afterwards the service has no
// child and no descriptor it did not have before.
TEST(CallService, ABurstOf1000Connections) {
  AllowDescriptors(1200);
  ServiceProcess service(STAND_IN_SERVICE, 32);
  int before = service.DescriptorCount();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(service.Port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<pollfd> callers;
  for (int i = 0; i < 1000; i++) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    callers.push_back({fd, POLLIN, 0});
  }
  std::vector<std::string> heard(callers.size());
  int open = int(callers.size()), served = 0, busy = 0, other = 0;
  while (open > 0 && poll(callers.data(), callers.size(), Wait) > 0) {
    for (size_t i = 0; i < callers.size(); i++) {
      if (callers[i].fd < 0 || !callers[i].revents) continue;
      char buffer[4096];
      ssize_t n = recv(callers[i].fd, buffer, sizeof buffer, 0);
      if (n > 0) heard[i].append(buffer, size_t(n));
      bool servedCall = !heard[i].empty() && heard[i][0] == '\xff';  // a call begins with its offers
      if (n > 0 && !servedCall) continue;
      served += servedCall;
      busy += !servedCall && heard[i] == BusyLine;
      other += !servedCall && heard[i] != BusyLine;
      close(callers[i].fd);  // a served caller hangs up at once
      callers[i].fd = -1;
      open--;
    }
  }
  EXPECT_EQ(open, 0);
  EXPECT_EQ(served + busy, 1000) << served << " served, " << busy << " busy, " << other << " other";
  EXPECT_GE(served, 32);
  EXPECT_EQ(other, 0);
  ExpectNothingLeft(service, before);
  EXPECT_TRUE(service.WaitForLog("call from", 1000, Wait));
}

TEST(CallService, SigtermEndsEveryCallCleanlyAndTheServiceWith0) {
  ServiceProcess service(STAND_IN_SERVICE, 8);
  std::vector<TelnetTestClient> callers;
  for (int i = 0; i < 3; i++) {
    callers.push_back(TelnetTestClient::Connect(service.Port()));
    ASSERT_TRUE(callers.back().ReadUntil("descriptors", Wait));
  }
  int status = service.Stop(Wait);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (TelnetTestClient& caller : callers) {
    EXPECT_TRUE(caller.ReadToEnd(Wait));
    EXPECT_NE(caller.Decoded().data.find("goodbye\r\n"), std::string::npos) << caller.Decoded().data;
  }
  std::string log = service.Log();
  EXPECT_EQ(Occurrences(log, ": exit status 0, "), 3) << log;
  EXPECT_NE(log.find("quorvale: stopped taking calls\n"), std::string::npos) << log;
  TelnetTestClient late = TelnetTestClient::Connect(service.Port());
  EXPECT_LT(late.fd(), 0) << "no calls taken after SIGTERM";
}

}  // namespace
