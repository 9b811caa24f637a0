// The caller's screen's figures (build/bench/bench_caller_screen):
// - bytes for the whole title screen at a bulletin board's terminal, with and without the program's
//   own font, and per change of the status row in its cycle (the renderer in the ANSI-BBS dialect on
//   a fast-forward run, as the caller's screen draws it at every display refresh);
// - on loopback, from connect to the title's first picture for a caller that answers as SyncTERM;
// - callers idle in the status cycle: the CPU of a call against a run in the terminal, measured
//   alike: as many runs of bench_terminal_run as calls, all started together, at the terminal run's
//   time of day, each timed over the same span of the status cycle (bench/status_cycle_window.h);
//   a call's CPU is its process's and its share of the service's (the parent that took the calls);
//   and a call's proportional set size. Beside them, as many doors on pseudo-terminals: the same
//   screen for the same CTerm caller over the terminal run's kind of line, which tells the line's
//   part of a call's figure from the screen's.
//   On loopback the kernel delivers what a call sends to the test caller's socket while the call
//   sends it, so that delivery is counted as the call's (a pty's reader is woken by a kernel worker,
//   which is not counted as the terminal run's); a caller on a network takes it in on his machine.
//   QUORVALE_BENCH_PERF=1 has perf sample the calls and the doors over the span, and tells the
//   shares of their sending and of the kernel's network receive (perf's own cost then weighs on
//   the CPU figures).
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "app/advertisement.h"
#include "bench/bench_target.h"
#include "bench/caller/doors_on_ptys.h"
#include "bench/caller/perf_shares.h"
#include "bench/caller/syncterm_call.h"
#include "bench/process_figures.h"
#include "bench/status_cycle_window.h"
#include "host/caller/cterm_font.h"
#include "host/run/run_setup.h"
#include "host/terminal_protocol/screen_renderer.h"
#include "loopback_port.h"
#include "tests/support/child_process.h"
#include "tests/support/process_tree.h"

namespace {

const uint64_t TitleDoneNs = 4500000000ull;
const int IdleCallers = 16, Connections = 20;

// Every display refresh drawn as the caller's screen draws it, counting the bytes.
class CountingHost : public MachineHost {
 public:
  void OnSync(VirtualPc& machine) override {
    const DisplayState& display = machine.Display();
    if (!fontBytes && display.characterSet == CharacterSet::User)
      fontBytes = CtermFontUpload(CtermProgramFontSlot, display.glyphs, display.glyphHeight, display.glyphStride).size() +
                  CtermFontSelection(CtermProgramFontSlot).size();
    std::string row25(display.page + 24 * 160, display.page + 25 * 160);
    size_t bytes = renderer.Frame(display, TerminalSize{80, 25}, machine.NowNs()).size();
    if (machine.NowNs() <= TitleDoneNs) {
      titleBytes += bytes;
    } else if (bytes > 0 && row25 != lastRow25) {
      statusChanges.push_back(bytes);
    }
    lastRow25 = row25;
  }
  ScreenRenderer renderer{ColourDepth::AnsiBbs, Charset::Cp437};
  size_t titleBytes = 0, fontBytes = 0;
  std::vector<size_t> statusChanges;
  std::string lastRow25;
};

void MeasureBytes() {
  RunSetup setup;
  setup.startCentiseconds = 21 * 360000;
  setup.untilUs = 60000000;
  std::unique_ptr<VirtualPc> machine = PowerOn(setup, RunHistory::NotKept);
  CountingHost host;
  machine->Run(ProgramEntry, &host, nullptr);
  std::printf("title screen at an ANSI-BBS caller: %zu bytes; with the program's font at a CTerm caller: %zu bytes%s\n",
              host.titleBytes, host.titleBytes + host.fontBytes,
              AgainstTarget(host.titleBytes + host.fontBytes <= 16384, "<= 16 KB with the font").c_str());
  size_t total = 0, most = 0;
  for (size_t bytes : host.statusChanges) total += bytes, most = std::max(most, bytes);
  double average = host.statusChanges.empty() ? 0 : double(total) / double(host.statusChanges.size());
  std::printf("per status-row change: %.1f bytes on average over %zu changes, %zu at most%s\n", average,
              host.statusChanges.size(), most, AgainstTarget(average <= 80, "<= 80 bytes on average").c_str());
}

struct Service {
  Service() : port(FreePort()) {
    process = std::make_unique<ChildProcess>(
        QUORVALE,
        std::vector<std::string>{"--serve", "127.0.0.1:" + std::to_string(port), "--lines", "100",
                                 "--lines-per-address", "100"},  // its callers all come from 127.0.0.1
        std::vector<std::string>{std::string("QUORVALE_TIME=") + StatusCycleTimeOfDay}, PipesInOurSession);
    for (int tries = 0; tries < 500 && process->Errors().find("taking calls") == std::string::npos; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<pid_t> Children() const { return ChildrenOf(process->Pid()); }
  int port;
  std::unique_ptr<ChildProcess> process;
};

void MeasureFirstPicture(const Service& service) {
  std::vector<double> ms;
  for (int i = 0; i < Connections; ++i) {
    auto started = BenchClock::now();
    TelnetTestClient caller = TelnetTestClient::Connect(service.port);
    if (CallAsSyncterm(caller)) ms.push_back(SecondsBetween(started, BenchClock::now()) * 1000);
  }
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return;
  double median = ms[ms.size() / 2];
  std::printf("connect to the title's first picture (SyncTERM's answers, %zu calls): median %.1f ms, most %.1f ms%s\n",
              ms.size(), median, ms.back(), AgainstTarget(median <= 500, "<= 500 ms").c_str());
}

// A caller answering as SyncTERM, who then reads what comes as a terminal does, until told to go.
void PlayCaller(int port, const std::atomic<bool>& hangUp) {
  TelnetTestClient caller = TelnetTestClient::Connect(port);
  if (!CallAsSyncterm(caller)) return;
  while (!hangUp) caller.ReadUntil("\x01never", 50);
}

std::vector<FILE*> StartTerminalRuns(int count) {
  std::vector<FILE*> runs;
  for (int i = 0; i < count; ++i)
    if (FILE* run = popen(TERMINAL_RUN_BENCH " 2>/dev/null", "r")) runs.push_back(run);
  return runs;
}

// The CPU figure of one bench_terminal_run's report, in percent of one core; -1 when it has none.
double TerminalRunPercent(FILE* report) {
  double percent = -1;
  char line[512];
  while (std::fgets(line, sizeof line, report))
    if (const char* figure = std::strstr(line, "wall = ")) percent = std::atof(figure + 7);
  return percent;
}

// The runs' figures once they have ended, on average; counted tells how many gave one.
double TerminalRunsAverage(const std::vector<FILE*>& runs, size_t& counted) {
  std::vector<double> figures;
  for (FILE* run : runs) {
    double percent = TerminalRunPercent(run);
    if (pclose(run) == 0 && percent >= 0) figures.push_back(percent);
  }
  counted = figures.size();
  double average = 0;
  for (double percent : figures) average += percent / double(figures.size());
  return average;
}

double CpuSecondsOf(const std::vector<pid_t>& pids) {
  double seconds = 0;
  for (pid_t pid : pids) seconds += ProcessCpuSeconds(pid);
  return seconds;
}

void PrintPerfShares(PerfRecording& calls, PerfRecording& doors) {
  if (!calls.Finish() || !doors.Finish()) {
    std::printf("  perf: no recording (perf missing or not allowed to sample these processes)\n");
    return;
  }
  std::printf("  perf: of a call's CPU %.1f%% in sendto, %.1f%% in the kernel's network receive (on loopback the test"
              " caller's socket taking what was sent); of a door's %.1f%% in write, %.1f%% in that receive\n",
              100 * calls.ShareUnder("__sys_sendto"), 100 * calls.ShareUnder("net_rx_action"),
              100 * doors.ShareUnder("ksys_write"), 100 * doors.ShareUnder("net_rx_action"));
}

void MeasureIdleCallers(const Service& service) {
  double revealEnd = RevealEndSeconds();
  // The runs in the terminal and the calls start together, so that the same span of every one's
  // status cycle falls on the same stretch of the host's time.
  std::vector<FILE*> terminalRuns = StartTerminalRuns(IdleCallers);
  auto started = BenchClock::now();
  DoorsOnPtys doors(QUORVALE, {std::string("QUORVALE_TIME=") + StatusCycleTimeOfDay}, IdleCallers);
  std::atomic<bool> hangUp{false};
  std::vector<std::thread> callers;
  for (int i = 0; i < IdleCallers; ++i) callers.emplace_back(PlayCaller, service.port, std::cref(hangUp));
  auto sleepUntil = [&](double seconds) {
    std::this_thread::sleep_until(started + std::chrono::duration_cast<BenchClock::duration>(std::chrono::duration<double>(seconds)));
  };
  sleepUntil(revealEnd + StatusCycleFromS);
  std::vector<pid_t> calls = service.Children(), doorPids = doors.Pids();
  pid_t servicePid = service.process->Pid();
  double callsBefore = CpuSecondsOf(calls), doorsBefore = CpuSecondsOf(doorPids), serviceBefore = ProcessCpuSeconds(servicePid);
  auto windowStart = BenchClock::now();
  std::unique_ptr<PerfRecording> callsPerf, doorsPerf;
  if (std::getenv("QUORVALE_BENCH_PERF")) {
    double span = StatusCycleToS - StatusCycleFromS;
    callsPerf = std::make_unique<PerfRecording>(calls, span, BENCH_FOLDER "/caller_screen_calls.perf");
    doorsPerf = std::make_unique<PerfRecording>(doorPids, span, BENCH_FOLDER "/caller_screen_doors.perf");
  }
  sleepUntil(revealEnd + StatusCycleToS);
  double wall = SecondsBetween(windowStart, BenchClock::now());
  double callsSeconds = CpuSecondsOf(calls) - callsBefore, serviceSeconds = ProcessCpuSeconds(servicePid) - serviceBefore;
  double doorPercent = doorPids.empty() ? 0 : 100 * (CpuSecondsOf(doorPids) - doorsBefore) / double(doorPids.size()) / wall;
  long pssKb = 0;
  for (pid_t call : calls) pssKb += RollupKb(call, "Pss:");
  hangUp = true;
  for (std::thread& caller : callers) caller.join();

  size_t terminalRunsCounted = 0;
  double terminalPercent = TerminalRunsAverage(terminalRuns, terminalRunsCounted);
  size_t n = calls.size();
  double callPercent = n ? 100 * callsSeconds / double(n) / wall : 0;
  double servicePercent = n ? 100 * serviceSeconds / double(n) / wall : 0;
  double percent = callPercent + servicePercent;
  std::printf("the status cycle, %.0f s to %.0f s after the reveal (%.2f s in the machine's time), %zu calls, %zu"
              " terminal runs and %zu doors at once, CPU on average:\n", StatusCycleFromS, StatusCycleToS, revealEnd, n,
              terminalRunsCounted, doorPids.size());
  std::printf("  a run in the terminal (bench_terminal_run): %.3f%% of one core\n", terminalPercent);
  std::printf("  a door on a pseudo-terminal (a CTerm caller, the terminal run's kind of line): %.3f%% of one core\n",
              doorPercent);
  char target[96];
  std::snprintf(target, sizeof target, "<= %.3f%%: the terminal's %.3f%% and 20%%", terminalPercent * 1.2, terminalPercent);
  std::string judged = callsPerf ? std::string(" (not judged: perf's sampling weighs on the calls and the doors)")
                                 : AgainstTarget(terminalRunsCounted > 0 && n > 0 && percent <= terminalPercent * 1.2, target);
  std::printf("  a call on loopback telnet: %.3f%% of one core (its process %.3f%%, its share of the service %.3f%%)%s\n",
              percent, callPercent, servicePercent, judged.c_str());
  if (callsPerf) PrintPerfShares(*callsPerf, *doorsPerf);
  double perCallKb = n ? double(pssKb) / double(n) : 0;
  std::printf("a call's proportional set size: %.0f kB%s\n", perCallKb, AgainstTarget(perCallKb < 2048, "< 2 MB").c_str());
}

}  // namespace

int main() {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  MeasureBytes();
  Service service;
  if (service.process->Errors().find("taking calls") == std::string::npos) {
    std::fprintf(stderr, "bench_caller_screen: the service did not start: %s\n", service.process->Errors().c_str());
    return 1;
  }
  MeasureFirstPicture(service);
  MeasureIdleCallers(service);
  return 0;
}
