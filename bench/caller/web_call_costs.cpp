// A web page's call (WebSocket) against a telnet call, to the same `quorvale --serve` on loopback,
// side by side and at the same time of day, so that both run the same virtual run
// (build-release/bench/bench_web_call):
// - CPU and PSS per call: Callers of each kind idle in the status cycle at once, each call's process
//   measured over the same stretch (target: within 10% of each other);
// - bytes per status change: two services, one stopping its calls at 6 s (the reveal over) and one at
//   26 s; what a caller got from the second less what it got from the first is the status cycle's
//   20 s, and the web caller's binary frames in it are its status changes (each frame drawn is one
//   frame of the stream). Target: the web call's bytes per change within 2 bytes (a frame's header)
//   of the telnet call's.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_target.h"
#include "bench/process_figures.h"
#include "loopback_port.h"
#include "tests/support/child_process.h"
#include "telnet_test_client.h"
#include "websocket_test_client.h"
#include "tests/support/process_tree.h"

namespace {

const int CallersOfEachKind = 8;            // of each kind, per service
const double MeasureFromS = 8;     // after the calls began: the status cycle
const double MeasureToS = 22;

struct Service {
  explicit Service(const char* until) : port(FreePort()) {
    process = std::make_unique<ChildProcess>(
        QUORVALE, std::vector<std::string>{"--serve", "127.0.0.1:" + std::to_string(port), "--lines", "64", "--lines-per-address", "64", "--mute"},
        std::vector<std::string>{"QUORVALE_TIME=21:00:00.00", std::string("QUORVALE_UNTIL=") + until});
    for (int tries = 0; tries < 500 && process->Errors().find("taking calls") == std::string::npos; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  int port;
  std::unique_ptr<ChildProcess> process;
};

struct Callers {
  std::vector<TelnetTestClient> telnet;
  std::vector<size_t> telnetBytes;  // what each telnet caller got, read as the web callers read
  std::vector<WebSocketTestClient> web;
  std::vector<pid_t> telnetCalls, webCalls;  // their processes, in the order they connected
};

// Connects the callers one kind after the other, noting which call process is whose.
Callers Connect(const Service& service) {
  Callers callers;
  for (int i = 0; i < CallersOfEachKind; ++i) {
    callers.telnet.push_back(TelnetTestClient::Connect(service.port));
    callers.telnet.back().AnswerUntil("ansi", 80, 25, "\x1b[c", 10000);
  }
  for (const TelnetTestClient& caller : callers.telnet) callers.telnetBytes.push_back(caller.Received().size());
  callers.telnetCalls = ChildrenOf(service.process->Pid());
  for (int i = 0; i < CallersOfEachKind; ++i) callers.web.push_back(WebSocketTestClient::Connect(service.port, ""));
  for (int tries = 0; tries < 500 && ChildrenOf(service.process->Pid()).size() < size_t(2 * CallersOfEachKind); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (pid_t call : ChildrenOf(service.process->Pid()))
    if (std::find(callers.telnetCalls.begin(), callers.telnetCalls.end(), call) == callers.telnetCalls.end())
      callers.webCalls.push_back(call);
  return callers;
}

// What is there on a telnet caller's socket, read at once as a web caller's is (the telnet callers
// answered the line's questions as they connected): the kernel's share of a call on loopback goes
// by how its caller reads, so both kinds read alike.
void ReadTelnet(int fd, size_t& bytes) {
  pollfd readable{fd, POLLIN, 0};
  if (poll(&readable, 1, 1) <= 0) return;
  char buffer[65536];
  ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n > 0) bytes += size_t(n);
}

// One round of reading every caller.
void ReadAll(Callers& callers) {
  for (size_t i = 0; i < callers.telnet.size(); ++i) ReadTelnet(callers.telnet[i].fd(), callers.telnetBytes[i]);
  for (WebSocketTestClient& caller : callers.web) caller.ReadUntil("\x01none", 1);
}

bool AllEnded(const Callers& callers) {
  for (const WebSocketTestClient& caller : callers.web)
    if (!caller.Ended()) return false;
  return true;
}

double CpuOf(const std::vector<pid_t>& calls) {
  double seconds = 0;
  for (pid_t call : calls) seconds += ProcessCpuSeconds(call);
  return seconds;
}

long PssOf(const std::vector<pid_t>& calls) {
  long kb = 0;
  for (pid_t call : calls) kb += RollupKb(call, "Pss:");
  return kb;
}

size_t DataFrames(const WebSocketTestClient& caller) {
  size_t frames = 0;
  for (const ServerFrame& frame : caller.Frames()) frames += frame.opcode == 2;
  return frames;
}

template <typename Client, typename Count>
double Average(const std::vector<Client>& clients, Count count) {
  double total = 0;
  for (const Client& client : clients) total += double(count(client));
  return total / double(clients.size());
}

}  // namespace

int main() {
  Service shortRun("6s"), longRun("26s");
  if (shortRun.port == 0 || longRun.port == 0) {
    std::fprintf(stderr, "bench_web_call: a service did not start\n");
    return 1;
  }
  Callers early = Connect(shortRun), late = Connect(longRun);
  auto started = BenchClock::now();
  double telnetCpuFrom = 0, webCpuFrom = 0, telnetCpu = 0, webCpu = 0;
  long telnetPss = 0, webPss = 0;
  bool measuring = false, measured = false;
  while (!(AllEnded(early) && AllEnded(late)) && SecondsBetween(started, BenchClock::now()) < 60) {
    ReadAll(early);
    ReadAll(late);
    double at = SecondsBetween(started, BenchClock::now());
    if (!measuring && at >= MeasureFromS) {
      telnetCpuFrom = CpuOf(late.telnetCalls), webCpuFrom = CpuOf(late.webCalls);
      measuring = true;
    }
    if (measuring && !measured && at >= MeasureToS) {
      telnetCpu = CpuOf(late.telnetCalls) - telnetCpuFrom, webCpu = CpuOf(late.webCalls) - webCpuFrom;
      telnetPss = PssOf(late.telnetCalls), webPss = PssOf(late.webCalls);
      measured = true;
    }
  }
  for (Callers* callers : {&early, &late})  // what the telnet callers have not read yet
    for (size_t i = 0; i < callers->telnet.size(); ++i)
      for (int round = 0; round < 100; ++round) ReadTelnet(callers->telnet[i].fd(), callers->telnetBytes[i]);
  double span = MeasureToS - MeasureFromS;
  double telnetCpuUs = telnetCpu / CallersOfEachKind / span * 1e6, webCpuUs = webCpu / CallersOfEachKind / span * 1e6;
  double telnetPssKb = double(telnetPss) / CallersOfEachKind, webPssKb = double(webPss) / CallersOfEachKind;
  // Within a fraction of each other, and measured at all: a run whose calls were gone has no figure.
  auto within = [](double a, double b, double fraction) {
    return a > 0 && b > 0 && std::abs(a - b) <= fraction * std::max(a, b);
  };
  std::printf("%d telnet and %d web calls at once, in the status cycle from %.0f s to %.0f s of each call:\n", CallersOfEachKind,
              CallersOfEachKind, MeasureFromS, MeasureToS);
  std::printf("  CPU per call: telnet %.0f us/s, web %.0f us/s (%+.1f%%)%s\n", telnetCpuUs, webCpuUs,
              (webCpuUs / telnetCpuUs - 1) * 100, AgainstTarget(within(telnetCpuUs, webCpuUs, 0.10), "within 10%").c_str());
  std::printf("  PSS per call: telnet %.0f kB, web %.0f kB (%+.1f%%)%s\n", telnetPssKb, webPssKb,
              (webPssKb / telnetPssKb - 1) * 100, AgainstTarget(within(telnetPssKb, webPssKb, 0.10), "within 10%").c_str());
  auto telnetBytes = [](size_t bytes) { return bytes; };
  auto webBytes = [](const WebSocketTestClient& caller) { return caller.BytesReceived(); };
  double cycleTelnetBytes = Average(late.telnetBytes, telnetBytes) - Average(early.telnetBytes, telnetBytes);
  double cycleWebBytes = Average(late.web, webBytes) - Average(early.web, webBytes);
  double changes = Average(late.web, DataFrames) - Average(early.web, DataFrames);
  double perTelnet = cycleTelnetBytes / changes, perWeb = cycleWebBytes / changes;
  if (std::getenv("QUORVALE_BENCH_LOG"))
    std::fprintf(stderr, "telnet bytes %.0f %.0f, web bytes %.0f %.0f, frames %.0f %.0f\n", Average(early.telnetBytes, telnetBytes),
                 Average(late.telnetBytes, telnetBytes), Average(early.web, webBytes), Average(late.web, webBytes),
                 Average(early.web, DataFrames), Average(late.web, DataFrames));
  std::printf("  the status cycle's 20 s: %.0f changes; bytes per change: telnet %.1f, web %.1f (%+.1f)%s\n", changes,
              perTelnet, perWeb, perWeb - perTelnet,
              AgainstTarget(changes > 0 && perWeb - perTelnet <= 2.05, "within 2 bytes of telnet's, its frame's header").c_str());
  if (std::getenv("QUORVALE_BENCH_LOG")) std::fprintf(stderr, "%s%s", shortRun.process->Errors().c_str(), longRun.process->Errors().c_str());
  return 0;
}
