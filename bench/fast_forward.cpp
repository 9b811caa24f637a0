// Virtual seconds per wall second in fast-forward, for a program that busy-waits with WaitMs.
#include <chrono>
#include <cstdio>

#include "console/console.h"
#include "pc/virtual/virtual_pc.h"

namespace {
const uint16_t WaitSeconds = 60;
void BusyWaitProgram() {
  ConsoleStartUp();
  for (int second = 0; second < WaitSeconds; ++second) WaitMs(1000);
  Terminate(0);
}
}  // namespace

int main() {
  MachineOptions options;
  options.startCentiseconds = 0;
  VirtualPc machine(options);
  auto start = std::chrono::steady_clock::now();
  machine.Run(BusyWaitProgram, nullptr);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double virtualSeconds = double(machine.NowNs()) / 1e9;
  std::printf("fast-forward busy wait: %.1f virtual s in %.3f wall s = %.0f virtual s per wall s (loops per ms %u)\n",
              virtualSeconds, wall, virtualSeconds / wall, LoopsPerMs);
  return 0;
}
