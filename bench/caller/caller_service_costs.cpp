// The telnet service's figures on loopback with the echoing stand-in call (build/bench/bench_caller_service):
// - connect to first byte: from connect() to the first byte of the line's offers, and to the
//   stand-in's first line for a caller who answers as SyncTERM does (the call's wait for TTYPE and
//   NAWS included);
// - an idle caller's cost: the proportional set size of its call's process (/proc/PID/smaps_rollup)
//   and the CPU time the idle calls and the service take per second.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_figures.h"
#include "service_process.h"
#include "telnet_test_client.h"

namespace {

const int Connections = 200;
const int IdleCallers = 32;
const int IdleSeconds = 10;

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[size_t(fraction * double(values.size() - 1))];
}

void PrintTimes(const char* what, const std::vector<double>& ms) {
  std::printf("%-52s median %.3f ms, 90th percentile %.3f ms, most %.3f ms (%zu calls)\n", what, Percentile(ms, 0.5),
              Percentile(ms, 0.9), Percentile(ms, 1.0), ms.size());
}

void MeasureConnecting(const ServiceProcess& service) {
  std::vector<double> firstByteMs, firstLineMs;
  for (int i = 0; i < Connections; i++) {
    auto started = BenchClock::now();
    TelnetTestClient caller = TelnetTestClient::Connect(service.Port());
    if (!caller.ReadUntil("\xff", 10000)) continue;
    firstByteMs.push_back(SecondsBetween(started, BenchClock::now()) * 1000);
    if (!caller.AnswerUntil("syncterm", 80, 25, "terminal type=", 10000)) continue;
    firstLineMs.push_back(SecondsBetween(started, BenchClock::now()) * 1000);
  }
  PrintTimes("connect to the line's first byte:", firstByteMs);
  PrintTimes("connect to the call's first line (SyncTERM's answers):", firstLineMs);
}

void MeasureIdleCallers(const ServiceProcess& service) {
  std::vector<TelnetTestClient> callers;
  for (int i = 0; i < IdleCallers; i++) {
    callers.push_back(TelnetTestClient::Connect(service.Port()));
    callers.back().AnswerUntil("syncterm", 80, 25, "descriptors", 10000);
  }
  std::vector<pid_t> calls = service.Children();
  long pssKb = 0, rssKb = 0;
  for (pid_t call : calls) pssKb += RollupKb(call, "Pss:"), rssKb += RollupKb(call, "Rss:");
  auto cpuOf = [&] {
    double seconds = 0;
    for (pid_t call : calls) seconds += ProcessCpuSeconds(call);
    return seconds;
  };
  double callsBefore = cpuOf(), serviceBefore = ProcessCpuSeconds(service.Pid());
  auto started = BenchClock::now();
  std::this_thread::sleep_for(std::chrono::seconds(IdleSeconds));
  double elapsed = SecondsBetween(started, BenchClock::now());
  double callsCpu = cpuOf() - callsBefore, serviceCpu = ProcessCpuSeconds(service.Pid()) - serviceBefore;
  size_t n = calls.size();
  std::printf("idle calls: %zu, each a process of proportional set size %.0f kB (resident %.0f kB), service %ld kB\n", n,
              double(pssKb) / double(n), double(rssKb) / double(n), RollupKb(service.Pid(), "Pss:"));
  std::printf("CPU of an idle call: %.1f us per second; of the service with %zu idle calls: %.1f us per second (over %.0f s)\n",
              callsCpu / double(n) / elapsed * 1e6, n, serviceCpu / elapsed * 1e6, elapsed);
}

}  // namespace

int main() {
  ServiceProcess service(STAND_IN_SERVICE, 64);
  if (service.Port() == 0) {
    std::fprintf(stderr, "bench_caller_service: the stand-in service did not start\n");
    return 1;
  }
  MeasureConnecting(service);
  MeasureIdleCallers(service);
  return 0;
}
