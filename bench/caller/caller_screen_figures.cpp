// The caller's screen's figures (build/bench/bench_caller_screen):
// - bytes for the whole title screen at a bulletin board's terminal, with and without the program's
//   own font, and per change of the status row in its cycle (the renderer in the ANSI-BBS dialect on
//   a fast-forward run, as the caller's screen draws it at every display refresh);
// - on loopback, from connect to the title's first picture for a caller that answers as SyncTERM;
// - callers idle in the status cycle: the CPU of each call's process against a run in the terminal
//   (bench_terminal_run, run here), and its proportional set size.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "app/advertisement.h"
#include "bench/bench_target.h"
#include "bench/process_figures.h"
#include "host/caller/cterm_font.h"
#include "host/common/run_setup.h"
#include "host/terminal/screen_renderer.h"
#include "quorvale_process.h"
#include "telnet_test_client.h"

namespace {

const char CtermAnswer[] = "\x1b[=67;84;101;114;109;1;332c";
const uint64_t TitleDoneNs = 4500000000ull;
const int IdleCallers = 16, IdleSeconds = 10, Connections = 20;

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
    process = std::make_unique<QuorvaleProcess>(
        std::vector<std::string>{QUORVALE, "--serve", "127.0.0.1:" + std::to_string(port), "--lines", "100"},
        std::vector<std::string>{"QUORVALE_TIME=21:00:00.00"});
    for (int tries = 0; tries < 500 && process->Errors().find("taking calls") == std::string::npos; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<pid_t> Children() const {
    std::ifstream file("/proc/" + std::to_string(process->Pid()) + "/task/" + std::to_string(process->Pid()) + "/children");
    std::vector<pid_t> children;
    for (pid_t child; file >> child;) children.push_back(child);
    return children;
  }
  int port;
  std::unique_ptr<QuorvaleProcess> process;
};

// A caller answering as SyncTERM does, until the title's picture has come (its headline comes after
// the status row's reveal).
bool CallAsSyncterm(TelnetTestClient& caller) {
  if (!caller.AnswerUntil("syncterm", 80, 25, "\x1b[c", 10000)) return false;
  caller.Send(CtermAnswer);
  return caller.AnswerUntil("syncterm", 80, 25, "$$$$", 10000);
}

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

long RollupKb(pid_t pid, const std::string& field) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  return -1;
}

// bench_terminal_run's CPU in the status cycle, in percent of one core; 0 when it cannot be run.
double TerminalRunPercent() {
  double percent = 0;
  if (FILE* run = popen(TERMINAL_RUN_BENCH " 2>/dev/null", "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, run))
      if (const char* figure = std::strstr(line, "wall = ")) percent = std::atof(figure + 7);
    pclose(run);
  }
  return percent;
}

void MeasureIdleCallers(const Service& service) {
  std::vector<TelnetTestClient> callers;
  for (int i = 0; i < IdleCallers; ++i) {
    callers.push_back(TelnetTestClient::Connect(service.port));
    CallAsSyncterm(callers.back());
  }
  std::this_thread::sleep_for(std::chrono::seconds(6));  // the reveals over: the status cycle
  std::vector<pid_t> calls = service.Children();
  auto cpu = [&] {
    double seconds = 0;
    for (pid_t call : calls) seconds += ProcessCpuSeconds(call);
    return seconds;
  };
  // The callers read what comes, as a terminal does, while the calls are timed.
  double before = cpu();
  auto started = BenchClock::now();
  while (SecondsBetween(started, BenchClock::now()) < IdleSeconds)
    for (TelnetTestClient& caller : callers) caller.ReadUntil("\x01never", 20);
  double wall = SecondsBetween(started, BenchClock::now());
  double percent = 100 * (cpu() - before) / double(calls.size()) / wall;
  long pssKb = 0;
  for (pid_t call : calls) pssKb += RollupKb(call, "Pss:");
  double perCallKb = double(pssKb) / double(calls.size());
  // A call may cost what a run in the terminal costs on this machine and build, and 20% more.
  double terminal = TerminalRunPercent();
  char target[96];
  std::snprintf(target, sizeof target, "<= %.3f%%: the terminal's %.3f%% and 20%%", terminal * 1.2, terminal);
  std::printf("a call in the status cycle: %.3f%% of one core (%zu calls over %.0f s)%s\n", percent, calls.size(), wall,
              AgainstTarget(terminal > 0 && percent <= terminal * 1.2, target).c_str());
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
