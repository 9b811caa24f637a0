// quorvale behind a real load balancer: Debian's HAProxy, started by the test on loopback with a
// configuration of its own, passes 200 callers at once with send-proxy-v2 to two
// `quorvale --serve --proxy-protocol`, round robin. Each caller sees the title; both boxes take
// calls; every line of both logs names a caller by its own address and port, as the caller's socket
// has them (never HAProxy's); SIGTERM to all three leaves no process behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "missing_tool.h"
#include "haproxy_farm.h"
#include "loopback_port.h"
#include "telnet_test_client.h"
#include "tests/support/wait_for.h"
#include "tests/support/process_tree.h"

namespace {

const char Title[] = "legends found a board";

bool Running(pid_t pid) { return kill(pid, 0) == 0; }

TEST(Haproxy, TwoHundredCallersOverTwoBoxesEachLoggedByTheirOwnAddress) {
  if (access(HaproxyProgram, X_OK) != 0) SKIP_FOR_MISSING_TOOL() << "no HAProxy (Debian's package haproxy)";
  HaproxyFarm farm(QUORVALE, {"QUORVALE_TIME=21:00:00.00"});
  ASSERT_TRUE(farm.ok) << farm.why;
  std::vector<std::unique_ptr<ChildProcess>>& boxes = farm.boxes;
  ChildProcess& haproxy = *farm.haproxy;
  int front = farm.front;

  const int Callers = 200;
  std::vector<TelnetTestClient> callers;
  std::set<std::string> names;  // each caller's own address and port
  for (int i = 0; i < Callers; ++i) {
    callers.push_back(TelnetTestClient::Connect(front));
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(callers.back().fd(), reinterpret_cast<sockaddr*>(&local), &length);
    names.insert("127.0.0.1:" + std::to_string(ntohs(local.sin_port)));
  }
  int saw = 0;
  for (TelnetTestClient& caller : callers) saw += caller.AnswerUntil("ansi", 80, 25, Title, 60000);
  EXPECT_EQ(saw, Callers) << boxes[0]->Errors() << boxes[1]->Errors();
  for (TelnetTestClient& caller : callers) caller.HangUp();

  auto logLines = [&boxes](size_t box) {
    // Each call's line: "quorvale: WHEN call from CALLER: ENDING, LENGTH", as "CALLER ENDING, LENGTH".
    std::vector<std::string> lines;
    std::string log = boxes[box]->Errors();
    const std::string from = " call from ";
    for (size_t at = log.find(from); at != std::string::npos; at = log.find(from, at + 1)) {
      size_t start = at + from.size(), colon = log.find(": ", start), end = log.find('\n', start);
      if (colon == std::string::npos || end == std::string::npos || colon > end) break;
      lines.push_back(log.substr(start, colon - start) + " " + log.substr(colon + 2, end - colon - 2));
    }
    return lines;
  };
  ASSERT_TRUE(WaitFor([&] { return logLines(0).size() + logLines(1).size() >= size_t(Callers); }, 60000))
      << logLines(0).size() << " + " << logLines(1).size() << " calls logged";
  std::set<std::string> logged;
  for (size_t box = 0; box < 2; ++box) {
    std::vector<std::string> lines = logLines(box);
    EXPECT_GE(lines.size(), size_t(Callers / 4)) << "box " << box + 1 << " takes its share";
    for (const std::string& line : lines) {
      std::string caller = line.substr(0, line.find(' '));
      EXPECT_TRUE(names.count(caller)) << "box " << box + 1 << " logged " << line << ", no caller's own address";
      EXPECT_NE(line.find("hung up"), std::string::npos) << line;
      logged.insert(caller);
    }
  }
  EXPECT_EQ(logged, names) << "every caller logged once by the box that served it";

  std::vector<pid_t> pids{haproxy.Pid(), boxes[0]->Pid(), boxes[1]->Pid()};
  std::vector<pid_t> calls;
  for (size_t box = 0; box < 2; ++box)
    for (pid_t call : ChildrenOf(boxes[box]->Pid())) calls.push_back(call);
  for (pid_t pid : pids) kill(pid, SIGTERM);
  EXPECT_TRUE(haproxy.WaitForExit(15000)) << haproxy.Errors();
  for (auto& box : boxes) {
    EXPECT_TRUE(box->WaitForExit(15000));
    EXPECT_EQ(ExitStatusOf(box->WaitStatus()), 0) << box->Errors();
  }
  for (pid_t pid : calls) EXPECT_FALSE(Running(pid)) << "call " << pid << " left running";
}

}  // namespace
