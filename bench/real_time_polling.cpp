// Host CPU per wall second in real-time pacing while the program busy-polls KeyWaiting, as the
// status cycle does. Target: under 1% of one core.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "console/console.h"
#include "host/live/real_time_pacer.h"
#include "pc/virtual/virtual_pc.h"

namespace {

const double PollSeconds = 5.0;

void PollingProgram() {
  ConsoleStartUp();
  while (!KeyWaiting()) {
    SeedFromClock();
    RandomBelow(4);
    RandomBelow(31);
  }
  Terminate(0);
}

double CpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Starts measuring once start-up is over, and presses a key after the polling time.
class PollingHost : public MachineHost {
 public:
  void OnSync(VirtualPc& machine) override {
    auto now = std::chrono::steady_clock::now();
    if (!measuring_ && machine.NowUs() > 500000) {
      measuring_ = true;
      startWall_ = now;
      startCpu_ = CpuSeconds();
      startVirtualUs_ = machine.NowUs();
    } else if (measuring_ && !pressed_ && std::chrono::duration<double>(now - startWall_).count() >= PollSeconds) {
      wall_ = std::chrono::duration<double>(now - startWall_).count();
      cpu_ = CpuSeconds() - startCpu_;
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
  RealTimePacer pacer;
  machine.Run(PollingProgram, &host, &pacer);
  std::printf("real-time polling: %.3f s CPU in %.3f s wall (%.3f virtual s) = %.2f%% of one core\n", host.cpu_,
              host.wall_, host.virtualSeconds_, 100.0 * host.cpu_ / host.wall_);
  return 0;
}
