// Where a live run's wake goes, part by part: each measured as what it costs right after a real
// sleep, at the status cycle's rate, as CPU of the thread that does it, since what a part costs
// then is not what it costs run again at once (after 160 ms of sleep the caches hold other
// processes' work). bench_terminal_run and bench_window_run give the whole; these are its pieces:
//   - a bare wake (clock_nanosleep to a deadline): the floor;
//   - a wake from ppoll on a pseudo-terminal's descriptor, as the terminal's waits are;
//   - a wake and a poll of that descriptor, as a front end looks for keys;
//   - a wake and the terminal renderer's frame of a status-row change;
//   - a wake and a write of such a change (28 bytes) to a pseudo-terminal whose other side a reader
//     drains, as a terminal does; and the same write again at once;
//   - the machine in the status cycle with the real-time pacer and a front end that shows nothing
//     (its run to each sync, its idle skips and its waits, on a descriptor that never becomes
//     readable), per wake, beside a bare wake measured at the same time.
// Each of the first five runs a wake at a time in turns with the others, every wake after 160 ms of
// sleep, so that the machine's load, which moves, weighs on all of them alike.
// Usage: bench_wake_parts [WAKES]   (default 40 of each part)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/epoll.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/advertisement.h"
#include "bench/process_figures.h"
#include "bench/status_cycle_window.h"
#include "bench/wake_figures.h"
#include "host/live/live_host.h"
#include "tests/support/fast_forward_live_parts.h"
#include "host/live/real_time_pacer.h"
#include "host/run/time_of_day.h"
#include "host/terminal_protocol/screen_renderer.h"

namespace {

const long PeriodNs = 160000000;  // 6.25 wakes a second, as the status cycle's

void NextDeadline(timespec& at, long ns) {
  at.tv_nsec += ns;
  while (at.tv_nsec >= 1000000000) {
    at.tv_nsec -= 1000000000;
    ++at.tv_sec;
  }
}

// This thread's CPU time to the nanosecond, also between two of its context switches.
double ThreadCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A part of a wake: how it sleeps until a deadline, and what it does right after.
struct Part {
  const char* name;
  std::function<void(const timespec&)> sleep;
  std::function<void()> after;
  double cpuSeconds = 0;
};

// The parts' CPU a wake, in microseconds, taken in turns (a wake of each, again and again), so that
// the machine's load, which moves, weighs on all of them alike.
void MeasureInTurns(std::vector<Part>& parts, int wakes) {
  timespec at;
  clock_gettime(CLOCK_MONOTONIC, &at);
  for (int i = 0; i < wakes; ++i) {
    for (Part& part : parts) {
      NextDeadline(at, PeriodNs);
      double before = ThreadCpuSeconds();
      part.sleep(at);
      part.after();
      if (i > 0) part.cpuSeconds += ThreadCpuSeconds() - before;  // the first round settles the process
    }
  }
}

void Nanosleep(const timespec& at) { clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr); }

// A pseudo-terminal with a reader draining its other side, as a terminal emulator does.
struct DrainedPty {
  int master = -1, slave = -1;
  std::atomic<bool> stop{false};
  std::thread reader;
  DrainedPty() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    fcntl(slave, F_SETFL, O_NONBLOCK);
    reader = std::thread([this] {
      char buffer[4096];
      pollfd wait{master, POLLIN, 0};
      while (!stop)
        if (poll(&wait, 1, 100) > 0 && read(master, buffer, sizeof buffer) <= 0) break;
    });
  }
  ~DrainedPty() {
    stop = true;
    if (reader.joinable()) reader.join();
    close(master);
    close(slave);
  }
};

// A front end that shows nothing and whose wake descriptor never becomes readable: the machine's
// and the pacer's own part of a live run.
class BlindFrontEnd : public FrontEnd {
 public:
  BlindFrontEnd() {
    if (pipe(quiet_) != 0) quiet_[0] = quiet_[1] = -1;
  }
  ~BlindFrontEnd() override {
    close(quiet_[0]);
    close(quiet_[1]);
  }
  void TakeInput(uint64_t nowUs, FrontEndInput&) override {
    // The span of bench_terminal_run's window: after the reveal (over by 4 s) for 8 s.
    const uint64_t fromUs = uint64_t((4 + StatusCycleFromS) * 1e6), toUs = uint64_t((4 + StatusCycleToS) * 1e6);
    if (!started_ && nowUs >= fromUs) {
      started_ = true;
      cpuAtStart_ = ThreadCpuSeconds();
      wakesAtStart_ = ThreadWakes();
    } else if (started_ && !done_ && nowUs >= toUs) {
      done_ = true;
      cpuSeconds_ = ThreadCpuSeconds() - cpuAtStart_;
      wakes_ = ThreadWakes() - wakesAtStart_;
    }
  }
  void ShowFrame(const DisplayState&, uint64_t) override {}
  void ShowLastPage(const DisplayState&, uint64_t) override {}
  int WakeFd() const override { return quiet_[0]; }
  bool Done() const { return done_; }
  double MicrosecondsAWake() const { return wakes_ > 0 ? cpuSeconds_ * 1e6 / double(wakes_) : 0; }
  long Wakes() const { return wakes_; }

 private:
  static long ThreadWakes() {
    std::ifstream status("/proc/thread-self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(line.find(':') + 1));
    return 0;
  }
  int quiet_[2];
  bool started_ = false, done_ = false;
  double cpuAtStart_ = 0, cpuSeconds_ = 0;
  long wakesAtStart_ = 0, wakes_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int wakes = argc > 1 ? std::max(4, std::atoi(argv[1])) : 40;
  DrainedPty pty;
  auto ppollPty = [&](const timespec& at) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long ns = (at.tv_sec - now.tv_sec) * 1000000000L + (at.tv_nsec - now.tv_nsec);
    timespec wait{ns > 0 ? ns / 1000000000L : 0, ns > 0 ? ns % 1000000000L : 0};
    pollfd input{pty.slave, POLLIN, 0};
    ppoll(&input, 1, &wait, nullptr);
  };

  const int watch = epoll_create1(EPOLL_CLOEXEC);
  epoll_event watched{};
  watched.events = EPOLLIN;
  epoll_ctl(watch, EPOLL_CTL_ADD, pty.slave, &watched);
  auto epollPty = [&](const timespec& at) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long ns = (at.tv_sec - now.tv_sec) * 1000000000L + (at.tv_nsec - now.tv_nsec);
    epoll_event event;
    epoll_wait(watch, &event, 1, ns > 0 ? int((ns + 999999) / 1000000) : 0);
  };

  // A page with a status row whose slot changes at each wake.
  std::vector<uint8_t> page(25 * 160);
  for (size_t i = 0; i < page.size(); i += 2) page[i] = ' ', page[i + 1] = 0x07;
  DisplayState display;
  display.page = page.data();
  display.cursorShown = false;
  ScreenRenderer renderer(ColourDepth::Indexed256);
  renderer.Frame(display, {80, 25}, 0);
  int change = 0;
  const char changeBytes[] = "\x1b[25;20H\x1b[38;5;12mplimt whq\x1b[25;80H";  // 28 bytes, as a change of the row
  double again = 0;

  std::vector<Part> parts = {
      {"a bare wake (the floor)", Nanosleep, [] {}},
      {"a wake from ppoll on a pseudo-terminal", ppollPty, [] {}},
      {"a wake from epoll on it (watched from the start)", epollPty, [] {}},
      {"a wake and a poll of that for keys", Nanosleep, [&] {
         pollfd input{pty.slave, POLLIN, 0};
         poll(&input, 1, 0);
       }},
      {"a wake and the renderer's frame of a row's change", Nanosleep, [&] {
         const char* slot = ++change % 2 ? "plimt whq" : "call now!";
         for (int k = 0; k < 9; ++k) {
           page[24 * 160 + (20 + k) * 2] = uint8_t(slot[k]);
           page[24 * 160 + (20 + k) * 2 + 1] = uint8_t(0x09 + change % 2);
         }
         if (renderer.Frame(display, {80, 25}, uint64_t(change) * PeriodNs).empty()) std::abort();
       }},
      {"a wake and a change written to a pseudo-terminal", Nanosleep, [&] {
         if (write(pty.slave, changeBytes, sizeof changeBytes - 1) < 0) std::abort();
         double before = ThreadCpuSeconds();
         if (write(pty.slave, changeBytes, sizeof changeBytes - 1) < 0) std::abort();
         again += ThreadCpuSeconds() - before;
       }},
  };
  std::printf("each part right after a real sleep, %d wakes of each in turns, as CPU of the thread:\n", wakes);
  MeasureInTurns(parts, wakes + 1);
  for (const Part& part : parts) {
    double us = part.cpuSeconds * 1e6 / wakes;
    if (std::strstr(part.name, "written")) us -= again * 1e6 / (wakes + 1);
    std::printf("  %-50s %6.1f us\n", part.name, us);
  }
  std::printf("  (the same write again at once: %.1f us)\n", again * 1e6 / (wakes + 1));

  // The machine itself, as a live run in a terminal has it, with nothing shown.
  BlindFrontEnd blind;
  NoSound sound;
  RealTimePacer pacer;
  RunSetup setup;
  setup.startCentiseconds = uint32_t(*ParseTimeOfDay(StatusCycleTimeOfDay));
  setup.untilUs = uint64_t((4 + StatusCycleToS + 0.5) * 1e6);
  LiveHost live(setup, blind, sound, pacer);
  WakeFloor floor(WAKE_FLOOR);  // beside it, at its rate
  floor.Start(6.25, 4 + StatusCycleToS + 0.5);
  live.Run(ProgramEntry);
  double floorMicroseconds = floor.Finish();
  std::printf("the machine in the status cycle with nothing shown (its run to each sync, its idle skips and its waits,"
              " on a descriptor that stays quiet):\n  %.1f us a wake over %ld wakes in 8 s, beside a bare wake's %.1f us\n",
              blind.MicrosecondsAWake(), blind.Wakes(), floorMicroseconds);
  return 0;
}
