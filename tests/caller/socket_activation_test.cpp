// quorvale --serve systemd on the listening socket a service manager hands over at descriptor 3
// (LISTEN_PID, LISTEN_FDS): the same service as on a socket of its own (telnet negotiation, the busy
// line, the call log), handed a socket by hand and by systemd-socket-activate running the installed
// unit's own command line; and what it says of a socket it cannot take.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/caller/call_service.h"
#include "host/caller/socket_activation.h"
#include "installed_program.h"
#include "missing_tool.h"
#include "loopback_port.h"
#include "telnet_test_client.h"
#include "tests/support/child_process.h"

namespace {

const char TimeOfDay[] = "QUORVALE_TIME=21:00:00.00";
// LISTEN_PID must be the process's own: a shell that execs quorvale keeps its process id.
const char ShellKeepingItsPid[] = "LISTEN_PID=${LISTEN_PID:-$$} exec \"$0\" \"$@\"";

bool WaitForErrors(const ChildProcess& process, const std::string& text, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    if (process.Errors().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// One caller served (the negotiation offered, the title's first page), one more hears the busy
// line; the first hangs up and the log says so. The service on its socket, given to this.
void ExpectTheServiceOnIt(ChildProcess& service, int port) {
  ASSERT_TRUE(WaitForErrors(service, "taking calls on 127.0.0.1:" + std::to_string(port) + " (systemd's socket)", 10000))
      << service.Errors();
  TelnetTestClient first = TelnetTestClient::Connect(port);
  ASSERT_TRUE(first.AnswerUntil("ansi", 80, 25, "\x1b[?7l", 15000)) << service.Errors();
  std::vector<std::string> commands = first.Decoded().commands;
  for (const char* offered : {"WILL BINARY", "WILL SGA", "DO NAWS", "DO TTYPE"})
    EXPECT_NE(std::find(commands.begin(), commands.end(), offered), commands.end()) << offered;
  TelnetTestClient second = TelnetTestClient::Connect(port);
  EXPECT_TRUE(second.ReadToEnd(10000));
  EXPECT_EQ(second.Decoded().data, BusyLine);
  first.HangUp();
  EXPECT_TRUE(WaitForErrors(service, ": hung up,", 10000)) << service.Errors();
  service.Signal(SIGTERM);
  int status = service.WaitForExit(15000) ? service.WaitStatus() : -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << service.Errors();
}

TEST(SocketActivation, ServesOnTheSocketHandedOverAtDescriptor3) {
  int port = 0;
  int listening = LoopbackListener(port);
  ASSERT_GE(listening, 0);
  ChildSetup handedOver = PipesInOurSession;
  handedOver.handedDescriptor = listening;
  ChildProcess service("/bin/sh", {"-c", ShellKeepingItsPid, QUORVALE, "--serve", "systemd", "--lines", "1"},
                       {TimeOfDay, "LISTEN_FDS=1"}, handedOver);
  close(listening);  // the service's alone now: the test's copy must not keep the port
  ExpectTheServiceOnIt(service, port);
}

// The socket unit's service runs its ExecStart= on what systemd-socket-activate hands over (its
// listening socket, as Accept=no does), with the program of this build.
TEST(SocketActivation, TheUnitsCommandUnderSystemdSocketActivate) {
  std::string activate = InstalledProgram("systemd-socket-activate");
  if (activate.empty()) SKIP_FOR_MISSING_TOOL() << "no systemd-socket-activate (Debian's package systemd)";
  std::ifstream unit(SERVICE_UNIT);
  std::string line, command;
  while (std::getline(unit, line))
    if (line.rfind("ExecStart=", 0) == 0) command = line.substr(line.find('=') + 1);
  ASSERT_NE(command, "") << "no ExecStart= in " << SERVICE_UNIT;
  std::istringstream words(command);
  std::vector<std::string> arguments;
  for (std::string word; words >> word;) arguments.push_back(word);
  EXPECT_EQ(arguments[0].substr(arguments[0].rfind('/') + 1), "quorvale");
  int port = FreePort();
  std::vector<std::string> run{"-l", "127.0.0.1:" + std::to_string(port), "-E", TimeOfDay, QUORVALE};
  run.insert(run.end(), arguments.begin() + 1, arguments.end());
  run.insert(run.end(), {"--lines", "1"});  // the last count counts: one line, to hear the busy one
  ChildProcess service(activate, run, {}, PipesInOurSession);
  // It listens at once and starts quorvale at the first call.
  for (int tries = 0; tries < 500 && service.Errors().find("Listening on") == std::string::npos; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  TelnetTestClient wakeUp = TelnetTestClient::Connect(port);
  ASSERT_GE(wakeUp.fd(), 0) << service.Errors();
  ASSERT_TRUE(WaitForErrors(service, "taking calls", 10000)) << service.Errors();
  wakeUp.HangUp();
  ASSERT_TRUE(WaitForErrors(service, ": hung up,", 10000)) << service.Errors();
  ExpectTheServiceOnIt(service, port);
}

// Each socket it cannot take: one line saying why, exit status 1, before any call.
TEST(SocketActivation, WhatItCannotTakeIsSaidInOneLine) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    // What descriptor 3 is: 0 what the test has there, 1 a pipe, 2 a datagram socket, 3 a socket that
    // does not listen, 4 closed.
    int handed;
    const char* reason;
  };
  const Case cases[] = {
      {"nothing handed over", {}, 0, "LISTEN_FDS is not set (run it from a socket unit, or give [ADDR:]PORT)"},
      {"another process's socket", {"LISTEN_FDS=1", "LISTEN_PID=1"}, 0, "LISTEN_PID does not name this process"},
      {"two sockets", {"LISTEN_FDS=2"}, 0, "LISTEN_FDS is not 1 (the socket unit wants one ListenStream=)"},
      {"no count", {"LISTEN_FDS=many"}, 0, "LISTEN_FDS is not 1 (the socket unit wants one ListenStream=)"},
      {"descriptor 3 not open", {"LISTEN_FDS=1"}, 4, "descriptor 3 is not open"},
      {"descriptor 3 a pipe", {"LISTEN_FDS=1"}, 1, "descriptor 3 is no socket"},
      {"a datagram socket", {"LISTEN_FDS=1"}, 2, "descriptor 3 is no stream socket (the socket unit wants ListenStream=)"},
      {"a socket that does not listen", {"LISTEN_FDS=1"}, 3,
       "descriptor 3 is a socket that does not listen (the socket unit wants Accept=no)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fds[2] = {-1, -1};
    if (c.handed == 1) {
      ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    }
    if (c.handed == 2) fds[0] = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (c.handed == 3) {
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    }
    std::vector<std::string> environment = c.environment;
    environment.push_back(TimeOfDay);
    std::string shell = std::string(c.handed == 4 ? "exec 3<&-; " : "") + ShellKeepingItsPid;
    ChildSetup handedOver = PipesInOurSession;
    handedOver.handedDescriptor = fds[0];
    ChildProcess service("/bin/sh", {"-c", shell, QUORVALE, "--serve", "systemd"}, environment, handedOver);
    int status = service.WaitForExit(10000) ? service.WaitStatus() : -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(service.Errors(), std::string("quorvale: no socket handed over by systemd: ") + c.reason + "\n");
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
}

// In the process that takes it: the socket ready for the service (non-blocking, not passed on to
// what it runs), and the variables gone, whether the socket was taken or not.
TEST(SocketActivation, TakesTheVariablesOutOfTheEnvironment) {
  int saved = fcntl(3, F_GETFD) >= 0 ? fcntl(3, F_DUPFD_CLOEXEC, 10) : -1;  // the test's own descriptor 3, if any
  int port = 0;
  int listening = LoopbackListener(port);
  ASSERT_GE(listening, 0);
  for (bool ours : {true, false}) {
    SCOPED_TRACE(ours ? "this process's" : "another process's");
    ASSERT_EQ(dup2(listening, 3), 3);
    fcntl(3, F_SETFL, fcntl(3, F_GETFL) & ~O_NONBLOCK);
    setenv("LISTEN_PID", std::to_string(ours ? getpid() : getpid() + 1).c_str(), 1);
    setenv("LISTEN_FDS", "1", 1);
    setenv("LISTEN_FDNAMES", "quorvale.socket", 1);
    std::string error;
    EXPECT_EQ(HandedOverListeningSocket(error), ours ? 3 : -1) << error;
    if (ours) {
      EXPECT_TRUE(fcntl(3, F_GETFL) & O_NONBLOCK);
      EXPECT_TRUE(fcntl(3, F_GETFD) & FD_CLOEXEC);
    }
    for (const char* variable : {"LISTEN_PID", "LISTEN_FDS", "LISTEN_FDNAMES"})
      EXPECT_EQ(getenv(variable), nullptr) << variable;
  }
  close(3);
  close(listening);
  if (saved >= 0) dup2(saved, 3), close(saved);
}

}  // namespace
