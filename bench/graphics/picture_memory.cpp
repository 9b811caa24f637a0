// What the terminal's picture costs in memory, from a desktop's text area to the largest a display
// has, and what quorvale itself costs in a terminal that tells sizes past any display's:
//   - the encoders (kitty's zlib'd RGB, sixel) on the title screen after the reveal, its whole
//     picture and then 5 status changes, each shape in a process of its own: its peak memory over
//     one that draws nothing, the whole picture's bytes (handed on as they are made) and time;
//     target: 64 MB more at most, whatever the size;
//   - quorvale under a pseudo-terminal of 80x25 that answers its questions as kitty does, for 8 s:
//     its peak memory, whether it drew a picture, and how long SIGTERM then takes; sizes past any
//     display's (the pty's 65535x65535 pixels; the answers ESC[4;99999;99999t ESC[6;0;0t and
//     ESC[6;999999;999999t) and the largest a display has (a pty of 16384x16384 pixels).
// Usage: bench_picture_memory [path to quorvale]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "bench/process_figures.h"
#include "host/graphics/kitty_encoder.h"
#include "host/graphics/sixel_encoder.h"
#include "host/terminal/terminal_probe.h"
#include "title_displays.h"

namespace {

const double TargetMb = 64;

struct Shape {
  const char* name;
  TextArea area;
};
const Shape Shapes[] = {
    {"213x56 of 9x19 (1917x1064)", {213, 56, 9, 19}},
    {"240x67 of 16x32 (3840x2144)", {240, 67, 16, 32}},
    {"240x67 of 32x64 (7680x4288)", {240, 67, 32, 64}},
    {"64x64 of 256x256 (16384x16384)", {64, 64, 256, 256}},
};

struct Figures {
  double peakMb = 0, wholeMs = 0;
  size_t wholeBytes = 0;
};

// Runs work in a process of its own: its peak memory, and what it reports through a pipe.
Figures InAProcess(const std::function<Figures()>& work) {
  int report[2];
  if (pipe(report) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    Figures figures = work();
    if (write(report[1], &figures, sizeof figures) < 0) _exit(1);
    _exit(0);
  }
  close(report[1]);
  Figures figures;
  if (read(report[0], &figures, sizeof figures) != ssize_t(sizeof figures)) figures = {};
  close(report[0]);
  int status;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  figures.peakMb = double(usage.ru_maxrss) / 1024;
  return figures;
}

void Encoders(const TitleRun& run) {
  const double nothing = InAProcess([] { return Figures(); }).peakMb;
  std::printf("The title screen's whole picture, then %zu status changes, a process each (one that draws nothing: %.1f MB):\n",
              run.statusChanges.size(), nothing);
  for (bool kitty : {true, false}) {
    std::printf("%s\n", kitty ? "kitty, zlib'd RGB" : "sixel, 16 colours");
    for (const Shape& shape : Shapes) {
      Figures figures = InAProcess([&] {
        std::unique_ptr<PictureEncoder> encoder = kitty ? MakeKittyEncoder() : MakeSixelEncoder();
        Figures made;
        encoder->SetSink([&](const std::string& bytes) { made.wholeBytes += bytes.size(); });
        encoder->SetTextArea(shape.area, 0);
        auto start = BenchClock::now();
        made.wholeBytes += encoder->Frame(run.title.Display(), 0).size();
        made.wholeMs = SecondsBetween(start, BenchClock::now()) * 1000;
        for (const HeldDisplay& change : run.statusChanges) encoder->Frame(change.Display(), change.atUs * 1000);
        return made;
      });
      double more = figures.peakMb - nothing;
      std::printf("  %-32s %6.1f MB more, at most; the whole picture %9zu bytes in %7.0f ms%s\n", shape.name, more,
                  figures.wholeBytes, figures.wholeMs, AgainstTarget(more <= TargetMb, "<= 64 MB more").c_str());
    }
  }
}

// A terminal of 80x25 for quorvale that answers as kitty: its device attributes, kitty's query, the
// text area's and the cell's pixels as given (empty: not answered).
struct TerminalCase {
  const char* name;
  std::vector<std::string> arguments;
  int ptyWidth, ptyHeight;
  std::string areaAnswer, cellAnswer;
};

struct RunFigures {
  double peakMb = 0, endMs = -1;
  bool picture = false;
  size_t bytes = 0;
};

RunFigures InATerminal(const std::string& program, const TerminalCase& c) {
  winsize size{25, 80, uint16_t(c.ptyWidth), uint16_t(c.ptyHeight)};
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    setenv("TERM", "xterm-kitty", 1);
    setenv("QUORVALE_TIME", "21:00:00.00", 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : c.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  RunFigures figures;
  const std::string ok = "\x1b_Gi=" + std::to_string(TerminalProbe::QueryImageId) + ";OK\x1b\\";
  auto run = [&](double seconds) {
    auto until = BenchClock::now() + std::chrono::duration_cast<BenchClock::duration>(std::chrono::duration<double>(seconds));
    int status;
    while (BenchClock::now() < until) {
      pollfd readable{master, POLLIN, 0};
      if (poll(&readable, 1, 20) > 0) {
        char buffer[65536];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) return false;
        figures.bytes += size_t(n);
        std::string piece(buffer, size_t(n));
        figures.picture = figures.picture || piece.find("\x1b_Ga=T") != std::string::npos || piece.find("\x1bP") != std::string::npos;
        // Each question answered in the order it was asked (the device attributes end a round); a
        // question cut between two reads goes unanswered, as a slow terminal's would.
        for (size_t at = 0; at < piece.size();) {
          size_t next = piece.find("\x1b", at);
          if (next == std::string::npos) break;
          std::string rest = piece.substr(next, 64);
          std::string reply;
          if (rest.rfind("\x1b[c", 0) == 0) reply = "\x1b[?62;c";
          else if (rest.rfind("\x1b_G", 0) == 0 && rest.find("a=q") != std::string::npos) reply = ok;
          else if (rest.rfind("\x1b[14t", 0) == 0) reply = c.areaAnswer;
          else if (rest.rfind("\x1b[16t", 0) == 0) reply = c.cellAnswer;
          if (!reply.empty() && write(master, reply.data(), reply.size()) < 0) return false;
          at = next + 1;
        }
      }
      long hwm = StatusKb(pid, "VmHWM:");
      if (hwm > 0) figures.peakMb = std::max(figures.peakMb, double(hwm) / 1024);
      if (waitpid(pid, &status, WNOHANG) == pid) return false;
    }
    return true;
  };
  if (run(8.0)) {
    kill(pid, SIGTERM);
    auto start = BenchClock::now();
    for (int status; waitpid(pid, &status, WNOHANG) != pid;) {
      char buffer[65536];
      pollfd readable{master, POLLIN, 0};
      if (poll(&readable, 1, 10) > 0 && read(master, buffer, sizeof buffer) < 0) usleep(1000);
      if (SecondsBetween(start, BenchClock::now()) > 120) {
        kill(pid, SIGKILL);
        break;
      }
    }
    figures.endMs = SecondsBetween(start, BenchClock::now()) * 1000;
  }
  close(master);
  return figures;
}

void Terminals(const std::string& program) {
  const TerminalCase cases[] = {
      {"a pty of 65535x65535 pixels, --graphics kitty", {"--mute", "--graphics", "kitty"}, 65535, 65535, "", ""},
      {"a pty of 65535x65535 pixels, --graphics sixel", {"--mute", "--graphics", "sixel"}, 65535, 65535, "", ""},
      {"auto, answered ESC[4;99999;99999t ESC[6;0;0t", {"--mute"}, 0, 0, "\x1b[4;99999;99999t", "\x1b[6;0;0t"},
      {"auto, answered ESC[6;999999;999999t", {"--mute"}, 0, 0, "", "\x1b[6;999999;999999t"},
      {"the largest a display has, kitty (16384x16384)", {"--mute", "--graphics", "kitty"}, 16384, 16384, "", ""},
      {"the largest a display has, sixel (16384x16384)", {"--mute", "--graphics", "sixel"}, 16384, 16384, "", ""},
  };
  std::printf("quorvale (%s) in a terminal of 80x25 that answers as kitty, for 8 s:\n", program.c_str());
  for (const TerminalCase& c : cases) {
    RunFigures figures = InATerminal(program, c);
    std::printf("  %-48s %7.1f MB at most, %s, %9zu bytes; SIGTERM ended it in %.0f ms%s\n", c.name, figures.peakMb,
                figures.picture ? "a picture" : "text", figures.bytes, figures.endMs,
                AgainstTarget(figures.peakMb <= TargetMb, "<= 64 MB").c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = argc > 1 ? argv[1] : QUORVALE_PROGRAM;
  Encoders(RunTitle(5));
  Terminals(program);
  return 0;
}
