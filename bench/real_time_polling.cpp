// Host CPU per wall second in real-time pacing while the program busy-polls KeyWaiting, as the
// status cycle does. Target: under 0.05% of one core.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "bench/bench_target.h"
#include "bench/process_figures.h"
#include "console/console.h"
#include "host/live/real_time_pacer.h"
#include "pc/virtual/virtual_pc.h"

namespace {

const double PollSeconds = 5.0;

void PollingProgram() {
  ConsoleStartUp();
  Registers hide = {};
  hide.ax = 0x0100;  // the cursor off, as the status cycle has it
  hide.cx = 0x2000;
  CallInterrupt(0x10, hide);
  while (!KeyWaiting()) {
    SeedFromClock();
    RandomBelow(4);
    RandomBelow(31);
  }
  Terminate(0);
}


// Starts measuring once start-up is over, and presses a key after the polling time.
class PollingHost : public MachineHost {
 public:
  void OnSync(VirtualPc& machine) override {
    auto now = std::chrono::steady_clock::now();
    if (!measuring_ && machine.NowUs() > 500000) {
      measuring_ = true;
      startWall_ = now;
      startCpu_ = ThisThreadCpuSeconds();
      startVirtualUs_ = machine.NowUs();
    } else if (measuring_ && !pressed_ && std::chrono::duration<double>(now - startWall_).count() >= PollSeconds) {
      wall_ = std::chrono::duration<double>(now - startWall_).count();
      cpu_ = ThisThreadCpuSeconds() - startCpu_;
      virtualSeconds_ = double(machine.NowUs() - startVirtualUs_) / 1e6;
      machine.PressKey(KeyStroke{0x2D78, false});
      pressed_ = true;
    }
  }
  double wall_ = 0, cpu_ = 0, virtualSeconds_ = 0;

 private:
  bool measuring_ = false, pressed_ = false;
  std::chrono::steady_clock::time_point startWall_;
  double startCpu_ = 0;
  uint64_t startVirtualUs_ = 0;
};

}  // namespace

int main() {
  MachineOptions options;
  VirtualPc machine(options);
  PollingHost host;
  // As a front end has it: waits end by themselves on input, here a pipe that nobody writes to.
  int quiet[2];
  if (pipe(quiet) != 0) return 1;
  RealTimePacer pacer;
  pacer.SetWake(quiet[0], false);
  machine.Run(PollingProgram, &host, &pacer);
  double percent = 100.0 * host.cpu_ / host.wall_;
  std::printf("real-time polling: %.4f s CPU in %.3f s wall (%.3f virtual s) = %.3f%% of one core%s\n", host.cpu_,
              host.wall_, host.virtualSeconds_, percent, AgainstTarget(percent < 0.05, "< 0.05%").c_str());
  return 0;
}
