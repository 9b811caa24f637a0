// One run side by side: host CPU per wall second of DOSBox playing quorvale.com in its status cycle
// (in real time, at a fixed speed, no window, no sound), and of quorvale doing the same on the
// virtual PC in a terminal (a pseudo-terminal read back through a terminal emulator, sound muted).
// Each is measured from 6 s to 14 s of its run, well after the reveal (the key comes at 16 s).
// Prints both figures and their ratio; DOSBox at the given speeds (cycles a millisecond).
//   bench_dosbox_side_by_side [CYCLES...]      (default: 20000 3000)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/process_figures.h"
#include "host/keys/key_script.h"
#include "pty_run.h"
#include "tests/dos/dosbox_machine.h"

namespace {

const double WindowFrom = 6, WindowTo = 14;

// CPU seconds between the window's two ends, from samples taken as the run goes.
struct Window {
  double cpuAtFrom = -1, cpuAtTo = -1, wallFrom = 0, wallTo = 0;
  void Sample(pid_t pid, double wall) {
    if (cpuAtFrom < 0 && wall >= WindowFrom) {
      cpuAtFrom = ProcessCpuSeconds(pid);
      wallFrom = wall;
    }
    if (cpuAtTo < 0 && wall >= WindowTo) {
      cpuAtTo = ProcessCpuSeconds(pid);
      wallTo = wall;
    }
  }
  bool Complete() const { return cpuAtFrom >= 0 && cpuAtTo >= 0; }
  double Share() const { return (cpuAtTo - cpuAtFrom) / (wallTo - wallFrom); }
};

double VirtualPcShare(const std::string& program) {
  PtyRunOptions options;
  options.arguments = {"--mute"};
  options.environment = {"QUORVALE_TIME=21:00:00.00", "QUORVALE_KEYS=16s x"};
  auto start = std::chrono::steady_clock::now();
  PtyRun run(program, options);
  Window window;
  while (!run.Exited() && !window.Complete()) {
    run.Pump(10);
    window.Sample(run.ProgramPid(), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  run.WaitForExit(30000);
  return window.Complete() ? window.Share() : -1;
}

double DosboxShare(int cycles) {
  DosboxRunOptions options;
  options.run.startCentiseconds = 21 * 360000;
  std::string error;
  options.run.keys = *ParseKeyScript("16s x", error);
  options.cycles = cycles;
  options.realTime = true;
  options.timeoutSeconds = 60;
  Window window;
  options.whileRunning = [&](pid_t pid, double wall) { window.Sample(pid, wall); };
  DosboxRunResult result = RunInDosbox(QUORVALE_COM, DOS_RUNNER_COM, DOSBOX_CLOCK_SHIM, options);
  if (!result.problem.empty()) {
    std::fprintf(stderr, "bench_dosbox_side_by_side: %s\n", result.problem.c_str());
    return -1;
  }
  return window.Complete() ? window.Share() : -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> speeds;
  for (int i = 1; i < argc; ++i) speeds.push_back(std::atoi(argv[i]));
  if (speeds.empty()) speeds = {20000, 3000};
  if (FindDosbox().empty()) {
    std::fprintf(stderr, "bench_dosbox_side_by_side: %s\n", NoDosboxMessage);
    return 1;
  }
  double ours = VirtualPcShare(QUORVALE_PROGRAM);
  std::printf("status cycle, host CPU per wall second (%.0f s to %.0f s of the run):\n", WindowFrom, WindowTo);
  std::printf("  quorvale on the virtual PC, in a terminal:  %6.2f%% of a core\n", 100 * ours);
  for (int cycles : speeds) {
    double theirs = DosboxShare(cycles);
    std::printf("  DOSBox at %6d cycles/ms, quorvale.com: %6.2f%% of a core  (%.0fx the virtual PC's)\n", cycles,
                100 * theirs, ours > 0 ? theirs / ours : 0.0);
  }
  return 0;
}
