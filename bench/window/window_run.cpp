// One run of build/quorvale in a window on an X server of its own (Xvfb), with the window's figures:
//   - time from start to the window on the screen, and to the program's first picture in it;
//   - host CPU per wall second during the status cycle, and the X server's beside it; the CPU per
//     wake against a bare wake's measured beside it (bench/wake_figures.h; target at most 1.5 times);
//   - peak memory, and the memory of the process's own (not shared with others) at the end of the
//     cycle; the peak against 1.2 times that of a bare SDL2 window of the same size showing one
//     texture (bench_bare_sdl_window), measured beside it on the same X server: SDL2 and the
//     libraries it links are most of both.
// The run: a fixed time of day, the key x at 15 s of virtual time, then the wipe, the end, and the
// window closed on the last page.
// Usage: bench_window_run [--mute | --sound-to-file] [path to quorvale]
//   --sound-to-file plays the sound through SDL's disk driver into /dev/null: SDL's audio loaded
//   beside the window, as on a machine with a sound device.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "bench/process_figures.h"
#include "bench/wake_figures.h"
#include "tests/support/child_process.h"
#include "x_session.h"

namespace {

using Clock = BenchClock;

// Memory of the process's own: its private pages, not the libraries' pages it shares with others.
long PrivateKb(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  long total = 0;
  while (std::getline(rollup, line))
    if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0)
      total += std::stol(line.substr(line.find(':') + 1));
  return total;
}

bool AnythingDrawn(const std::vector<uint32_t>& pixels) {
  for (uint32_t pixel : pixels)
    if (pixel != 0) return true;
  return false;
}

// The peak memory (VmHWM, kB) of a bare SDL2 window of that size on the display, polled as for
// quorvale's; -1 when it did not run.
long BareWindowPeakKb(const std::string& display, int width, int height) {
  ChildProcess bare(BARE_SDL_WINDOW, {std::to_string(width), std::to_string(height), "3"}, {display});
  long peakKb = -1;
  while (!bare.WaitForExit(100)) {
    long peak = StatusKb(bare.Pid(), "VmHWM:");
    if (peak > 0) peakKb = peak;
  }
  return ExitStatusOf(bare.WaitStatus()) == 0 ? peakKb : -1;
}

}  // namespace

int main(int argc, char** argv) {
  bool mute = false, soundToFile = false;
  std::string program = QUORVALE_PROGRAM;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mute") == 0) mute = true;
    else if (std::strcmp(argv[i], "--sound-to-file") == 0) soundToFile = true;
    else program = argv[i];
  }
  XSession x;
  std::string why;
  if (!x.Start(why)) {
    std::fprintf(stderr, "bench_window_run: no X server: %s\n", why.c_str());
    return 1;
  }
  std::vector<std::string> environment = {x.DisplayVariable(), "-WAYLAND_DISPLAY", "QUORVALE_TIME=21:30:00.00",
                                          "QUORVALE_KEYS=15s x"};
  if (soundToFile) {
    environment.push_back("SDL_AUDIODRIVER=disk");
    environment.push_back("SDL_DISKAUDIOFILE=/dev/null");
  }
  std::vector<std::string> arguments = {"--window"};
  if (mute) arguments.push_back("--mute");

  Clock::time_point start = Clock::now();
  ChildProcess run(program, arguments, environment);
  Window window = 0;
  Clock::time_point mapped{}, firstPicture{};
  while (!window && SecondsBetween(start, Clock::now()) < 20) {
    window = x.WaitForWindow(run.Pid(), 0);
    if (!window) usleep(1000);
  }
  if (!window) {
    std::fprintf(stderr, "bench_window_run: no window within 20 s: %s\n", run.Errors().c_str());
    return 1;
  }
  mapped = Clock::now();
  while (SecondsBetween(start, Clock::now()) < 20) {
    XSession::Size size;
    if (AnythingDrawn(x.Picture(window, size))) {
      firstPicture = Clock::now();
      break;
    }
    usleep(2000);
  }

  // The status cycle: from 6 s to 14 s after the start (the reveal is over by 4.5 s, x comes at 15 s).
  double cpuStart = 0, cpuEnd = 0, serverStart = 0, serverEnd = 0;
  Clock::time_point cycleStart{}, cycleEnd{};
  // The wakes: their rate over the cycle's first second, then the floor beside them for the rest.
  WakeFloor floor(WAKE_FLOOR);
  WakeSpan wakes;
  long wakesAtCycleStart = 0, wakesAtSpanStart = -1;
  double cpuAtSpanStart = 0;
  Clock::time_point spanStart{};
  long peakKb = -1, privateKb = -1;
  XSession::Size windowSize;
  while (!run.WaitForExit(100)) {
    double elapsed = SecondsBetween(start, Clock::now());
    long peak = StatusKb(run.Pid(), "VmHWM:");
    if (peak > 0) peakKb = peak;
    if (cycleStart == Clock::time_point{} && elapsed >= 6) {
      cycleStart = Clock::now();
      cpuStart = ProcessCpuSeconds(run.Pid());
      serverStart = ProcessCpuSeconds(x.ServerPid());
      wakesAtCycleStart = ProcessWakes(run.Pid());
    } else if (cycleStart != Clock::time_point{} && wakesAtSpanStart < 0 && elapsed >= 7) {
      spanStart = Clock::now();
      cpuAtSpanStart = ProcessCpuSeconds(run.Pid());
      wakesAtSpanStart = ProcessWakes(run.Pid());
      double rate = double(wakesAtSpanStart - wakesAtCycleStart) / SecondsBetween(cycleStart, spanStart);
      floor.Start(std::min(std::max(rate, 1.0), 70.0), 7.0);
    } else if (cycleStart != Clock::time_point{} && cycleEnd == Clock::time_point{} && elapsed >= 14) {
      cycleEnd = Clock::now();
      cpuEnd = ProcessCpuSeconds(run.Pid());
      serverEnd = ProcessCpuSeconds(x.ServerPid());
      privateKb = PrivateKb(run.Pid());
      wakes.wakes = ProcessWakes(run.Pid()) - wakesAtSpanStart;
      wakes.cpuSeconds = cpuEnd - cpuAtSpanStart;
      wakes.wallSeconds = SecondsBetween(spanStart, cycleEnd);
      wakes.floorMicroseconds = floor.Finish();
    }
    if (x.Title(window).find("ended") != std::string::npos) {
      if (windowSize.width == 0) windowSize = x.SizeOf(window);
      x.Close(window);
    }
    if (elapsed > 120) {
      std::fprintf(stderr, "bench_window_run: the run did not end within 120 s\n");
      return 1;
    }
  }

  std::printf("quorvale in a window on Xvfb%s (%s)\n",
              mute ? ", muted" : soundToFile ? ", sound through SDL into a file" : ", sound where there is a device",
              program.c_str());
  std::printf("  start to window on screen:   %.1f ms\n", 1000 * SecondsBetween(start, mapped));
  if (firstPicture != Clock::time_point{})
    std::printf("  start to first picture:      %.1f ms (the program's first drawing in the window)\n",
                1000 * SecondsBetween(start, firstPicture));
  if (cycleEnd != Clock::time_point{}) {
    double wall = SecondsBetween(cycleStart, cycleEnd);
    double percent = 100 * (cpuEnd - cpuStart) / wall;
    std::printf("  CPU during the status cycle: %.4f s in %.2f s wall = %.3f%% of one core\n", cpuEnd - cpuStart,
                wall, percent);
    wakes.Print();
    std::printf("  the X server meanwhile:      %.3f%% of one core\n", 100 * (serverEnd - serverStart) / wall);
    std::printf("  memory of its own:           %.2f MiB (private pages at the end of the cycle)\n",
                double(privateKb) / 1024.0);
  }
  if (windowSize.width == 0) windowSize = {1067, 800};  // its first size on this server
  long bareKb = BareWindowPeakKb(x.DisplayVariable(), windowSize.width, windowSize.height);
  char target[64];
  std::snprintf(target, sizeof target, "<= 1.2 x a bare SDL2 window's: %.2f MiB", 1.2 * double(bareKb) / 1024.0);
  std::printf("  peak memory:                 %.2f MiB (VmHWM)%s\n", double(peakKb) / 1024.0,
              AgainstTarget(peakKb > 0 && bareKb > 0 && peakKb * 10 <= bareKb * 12, target).c_str());
  std::printf("  a bare SDL2 window:          %.2f MiB (VmHWM, %dx%d, one texture)\n", double(bareKb) / 1024.0,
              windowSize.width, windowSize.height);
  std::printf("  exit status:                 %d\n", ExitStatusOf(run.WaitStatus()));
  return 0;
}
