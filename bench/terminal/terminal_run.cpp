// One run of build/quorvale under a pseudo-terminal, read back through a terminal emulator, with
// the figures of the terminal front end:
//   - time from start to the first frame (target 50 ms or less);
//   - the wall duration of the status row's 79-step reveal, against 3.95 s (target within 5 ms),
//     from a straight line fitted through the moments each step appeared;
//   - host CPU per wall second during the status cycle, and per wake against a bare wake's measured
//     beside it (bench/wake_figures.h; target at most 1.5 times);
//   - bytes written per change of the status row during the cycle (target 80 or less), and for
//     the whole run;
//   - peak memory (target 8 MB or less).
// The run: a fixed time of day, the key x at 15 s of virtual time, then the wipe and the end.
// Usage: bench_terminal_run [--mute | --sound-to-file | --sound-through-sdl] [--picture] [--cycle SECONDS]
//                           [path to quorvale]
//   --cycle times that many seconds of the status cycle instead of 8 (its key comes that much later):
//   more wakes, for steadier figures per wake.
//   --picture runs it as a terminal that shows kitty's pictures (--graphics kitty, the text area's
//   pixels answered as 720x400) and gives the time to the first picture and the CPU of the status
//   cycle in picture mode, the cycle timed from 5 s of the run (a run without it, beside it, gives
//   the text's).
//   --sound-to-file plays the sound through ALSA, as on a machine with a sound device, into a FIFO
//   read at 48 kHz (an ALSA configuration of the bench's own: the file plugin over a null device);
//   --sound-through-sdl the same through SDL2's disk driver, SDL2 and its libraries loaded. Both
//   then check the reveal's clicks in what was played: 79 of 20 ms, 50 ms apart, at 500 Hz.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/status_row.h"
#include "bench/bench_target.h"
#include "bench/process_figures.h"
#include "bench/status_cycle_window.h"
#include "bench/wake_figures.h"
#include "pty_run.h"
#include "sound_sink.h"

namespace {

using Clock = BenchClock;

// How many steps of the reveal row 25 shows: its first s cells hold the last s characters of the
// status line, and the rest is blank.
int RevealStep(const std::string& row, const std::string& line) {
  for (int s = int(line.size()); s >= 1; --s) {
    if (row.compare(0, size_t(s), line, line.size() - size_t(s), size_t(s)) != 0) continue;
    if (row.find_first_not_of(' ', size_t(s)) == std::string::npos) return s;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool mute = false, soundToFile = false, soundThroughSdl = false, picture = false;
  double cycleSeconds = StatusCycleToS - StatusCycleFromS;
  std::string program = QUORVALE_PROGRAM;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mute") == 0) mute = true;
    else if (std::strcmp(argv[i], "--sound-to-file") == 0) soundToFile = true;
    else if (std::strcmp(argv[i], "--sound-through-sdl") == 0) soundThroughSdl = true;
    else if (std::strcmp(argv[i], "--picture") == 0) picture = true;
    else if (std::strcmp(argv[i], "--cycle") == 0 && i + 1 < argc) cycleSeconds = std::max(2.0, std::atof(argv[++i]));
    else program = argv[i];
  }
  const std::string statusLine(StatusLineText.characters, StatusLineText.length);

  PtyRunOptions options;
  // The key comes as long after the window's end as it does for the usual 8 s.
  const double cycleEndS = StatusCycleFromS + cycleSeconds;
  const int keyAtS = int(15 + cycleEndS - StatusCycleToS);
  options.environment = {std::string("QUORVALE_TIME=") + StatusCycleTimeOfDay,
                         "QUORVALE_KEYS=" + std::to_string(keyAtS) + "s x"};
  if (mute) options.arguments = {"--mute"};
  if (picture) options.arguments.insert(options.arguments.end(), {"--graphics", "kitty"});
  const std::string folder = QUORVALE_BENCH_FOLDER;
  std::unique_ptr<SoundSink> sink;
  if (soundToFile || soundThroughSdl) {
    sink = std::make_unique<SoundSink>(folder + "/terminal_run_sound.fifo");
    if (!sink->Ready()) {
      std::fprintf(stderr, "bench_terminal_run: no FIFO for the sound in %s\n", folder.c_str());
      return 1;
    }
  }
  if (soundToFile) {
    const std::string configuration = folder + "/terminal_run_alsa.conf";
    std::ofstream(configuration) << AlsaFileConfiguration(folder + "/terminal_run_sound.fifo");
    options.environment.push_back("ALSA_CONFIG_PATH=" + configuration);
  }
  if (soundThroughSdl) {
    options.environment.push_back("SDL_AUDIODRIVER=disk");
    options.environment.push_back("SDL_DISKAUDIOFILE=" + folder + "/terminal_run_sound.fifo");
  }

  Clock::time_point start = Clock::now();
  PtyRun run(program, options);

  Clock::time_point firstFrame{}, firstPicture{};
  bool sizeAnswered = false;
  std::vector<Clock::time_point> stepSeen(statusLine.size() + 1);
  int lastStep = 0;
  Clock::time_point revealDone{};
  size_t totalBytes = 0;

  // The status cycle's window: from 1 s after the reveal to 9 s after it (the key comes at 15 s).
  bool inWindow = false;
  size_t windowBytes = 0, windowChanges = 0, largestChange = 0;
  std::string lastRow25;

  run.OnOutput([&](const std::string& piece) {
    Clock::time_point now = Clock::now();
    totalBytes += piece.size();
    if (firstFrame == Clock::time_point{} && run.Output().find("\x1b[2J") != std::string::npos) firstFrame = now;
    if (picture && !sizeAnswered && run.Output().find("\x1b[14t") != std::string::npos) {
      sizeAnswered = true;
      run.Type("\x1b[4;400;720t");  // as a terminal showing pictures answers, with its 80x25 cells of 9x16
    }
    if (picture && firstPicture == Clock::time_point{} && run.Output().find("\x1b_Ga=T") != std::string::npos)
      firstPicture = now;
    std::string row25 = run.Terminal().RowText(25);
    std::string row25Look = row25;  // with the colours: a slot can change colour alone
    for (int column = 1; column <= 80; ++column) {
      VirtualTerminal::Colour c = run.Terminal().CellAt(column, 25).foreground;
      row25Look += char(c.red) + std::string(1, char(c.green)) + char(c.blue);
    }
    if (lastStep < int(statusLine.size()) && !picture) {
      int step = RevealStep(row25, statusLine);
      for (int s = lastStep + 1; s <= step; ++s) stepSeen[size_t(s)] = now;
      if (step > lastStep) lastStep = step;
      if (lastStep == int(statusLine.size())) revealDone = now;
    } else if (inWindow) {
      windowBytes += piece.size();
      if (row25Look != lastRow25) {
        ++windowChanges;
        largestChange = std::max(largestChange, piece.size());
      }
    }
    lastRow25 = row25Look;
  });

  double cpuAtWindowStart = 0, cpuAtWindowEnd = 0;
  Clock::time_point windowStart{}, windowEnd{};
  // The wakes: their rate over the window's first second, then the floor beside them for the rest.
  WakeFloor floor(WAKE_FLOOR);
  WakeSpan wakes;
  long wakesAtWindowStart = 0, wakesAtSpanStart = -1;
  double cpuAtSpanStart = 0;
  Clock::time_point spanStart{};
  long peakKb = -1;
  while (!run.Exited()) {
    run.Pump(100);
    if (run.Exited()) break;
    long peak = StatusKb(run.ProgramPid(), "VmHWM:");
    if (peak > 0) peakKb = peak;
    Clock::time_point now = Clock::now();
    if (picture && revealDone == Clock::time_point{} && SecondsBetween(start, now) >= 5.0) revealDone = now;
    if (revealDone != Clock::time_point{} && !inWindow && windowEnd == Clock::time_point{} &&
        SecondsBetween(revealDone, now) >= StatusCycleFromS) {
      inWindow = true;
      windowStart = now;
      cpuAtWindowStart = ProcessCpuSeconds(run.ProgramPid());
      wakesAtWindowStart = ProcessWakes(run.ProgramPid());
    } else if (inWindow && wakesAtSpanStart < 0 && SecondsBetween(windowStart, now) >= 1.0) {
      spanStart = now;
      cpuAtSpanStart = ProcessCpuSeconds(run.ProgramPid());
      wakesAtSpanStart = ProcessWakes(run.ProgramPid());
      double rate = double(wakesAtSpanStart - wakesAtWindowStart) / SecondsBetween(windowStart, now);
      floor.Start(std::min(std::max(rate, 1.0), 70.0), cycleEndS - StatusCycleFromS - 1.0);
    } else if (inWindow && SecondsBetween(revealDone, now) >= cycleEndS) {
      inWindow = false;
      windowEnd = now;
      cpuAtWindowEnd = ProcessCpuSeconds(run.ProgramPid());
      wakes.wakes = ProcessWakes(run.ProgramPid()) - wakesAtSpanStart;
      wakes.cpuSeconds = cpuAtWindowEnd - cpuAtSpanStart;
      wakes.wallSeconds = SecondsBetween(spanStart, now);
      wakes.floorMicroseconds = floor.Finish();
    }
    if (SecondsBetween(start, now) > 120 + keyAtS) {
      std::fprintf(stderr, "bench_terminal_run: the run did not end within %d s\n", 120 + keyAtS);
      return 1;
    }
  }

  std::printf("quorvale in a pseudo-terminal%s%s (%s)\n", picture ? ", as kitty's pictures" : "",
              mute ? ", muted" : soundToFile ? ", sound through ALSA into a file" : soundThroughSdl ? ", sound through SDL into a file" : "", program.c_str());
  if (firstFrame != Clock::time_point{}) {
    double firstMs = 1000 * SecondsBetween(start, firstFrame);
    std::printf("  start to first frame:        %.1f ms%s\n", firstMs, AgainstTarget(firstMs <= 50, "<= 50 ms").c_str());
  }
  if (picture) {
    if (firstPicture != Clock::time_point{})
      std::printf("  start to first picture:      %.1f ms\n", 1000 * SecondsBetween(start, firstPicture));
    else
      std::printf("  start to first picture:      none\n");
  } else if (lastStep == int(statusLine.size())) {
    // A straight line through (step, moment seen): frames come 14 ms apart, the line's slope does not.
    double n = 0, sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
    for (int s = 1; s <= lastStep; ++s) {
      double x = s, y = SecondsBetween(start, stepSeen[size_t(s)]);
      n += 1;
      sumX += x;
      sumY += y;
      sumXX += x * x;
      sumXY += x * y;
    }
    double slope = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
    double fitted = slope * lastStep;
    double firstToLast = SecondsBetween(stepSeen[1], stepSeen[size_t(lastStep)]);
    double offMs = 1000 * (fitted - 3.95);
    std::printf("  79-step reveal:              %.4f s fitted (%+.2f ms against 3.95 s); first to last step %.4f s"
                " (3.90 s due)%s\n", fitted, offMs, firstToLast, AgainstTarget(std::fabs(offMs) <= 5, "within 5 ms").c_str());
  } else {
    std::printf("  79-step reveal:              not seen (reached step %d)%s\n", lastStep,
                AgainstTarget(false, "within 5 ms").c_str());
  }
  if (windowEnd != Clock::time_point{}) {
    double wall = SecondsBetween(windowStart, windowEnd);
    double cpu = cpuAtWindowEnd - cpuAtWindowStart;
    double percent = 100 * cpu / wall;
    std::printf("  CPU during the status cycle: %.4f s in %.2f s wall = %.3f%% of one core\n", cpu, wall, percent);
    wakes.Print();
    double average = windowChanges ? double(windowBytes) / double(windowChanges) : 0.0;
    if (picture)
      std::printf("  bytes during the status cycle: %zu in %.2f s (bench_graphics_bytes: per change)\n", windowBytes, wall);
    else std::printf("  bytes per status-row change: %.1f on average over %zu changes, %zu at most%s\n", average,
                windowChanges, largestChange, AgainstTarget(average <= 80, "<= 80").c_str());
  }
  std::printf("  bytes for the whole run:     %zu\n", totalBytes);
  std::printf("  peak memory:                 %.2f MiB%s\n", double(peakKb) / 1024.0,
              AgainstTarget(peakKb > 0 && peakKb * 1024.0 <= 8e6, "<= 8 MB").c_str());
  if (sink) {
    // SDL's disk driver waits whole milliseconds, 21 for a buffer of 21.3 ms: its clock runs 1.6%
    // fast and overtakes the 50 ms lead in the reveal's last second, so its clicks are not judged.
    ClickFigures clicks = MeasureClicks(sink->Finish(), 48000);
    std::printf("  clicks of the reveal:        %zu (of %zu sounds); %.2f to %.2f ms long, %.2f to %.2f ms apart, %.1f to %.1f Hz%s\n",
                clicks.revealClicks, clicks.soundCount, clicks.shortestMs, clicks.longestMs, clicks.closestMs,
                clicks.farthestMs, clicks.lowestHz, clicks.highestHz,
                soundToFile ? AgainstTarget(clicks.Right(), "79 of 20 ms, 50 ms apart, 500 Hz").c_str()
                            : " (SDL's disk driver runs 1.6% fast: not judged)");
  }
  int status = run.WaitStatus();
  std::printf("  exit status:                 %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
  return 0;
}
