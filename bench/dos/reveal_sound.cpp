// The reveal's clicks as DOSBox plays quorvale.com, at fixed speeds of a slow and a fast 386, beside
// the virtual PC's timeline: count, length, spacing and pitch, and the reveal's length from them
// (79 steps of 50 ms: 3.95 s, target within 1%): the first heard click's start to the last one's,
// over the steps between, times 79.
//   bench_dosbox_reveal [CYCLES...]      (default: 3000 20000)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "app/advertisement.h"
#include "host/keys/key_script.h"
#include "pc/virtual/virtual_pc.h"
#include "tests/dos/dosbox_machine.h"
#include "tests/support/speaker_clicks.h"

namespace {

const int Steps = 79;

double RevealSeconds(const std::vector<SpeakerClick>& clicks) {
  if (clicks.size() < 2) return 0;
  return (clicks.back().startMs - clicks.front().startMs) / double(clicks.size() - 1) * Steps / 1000;
}

void Print(const char* who, const std::vector<SpeakerClick>& clicks) {
  double reveal = RevealSeconds(clicks);
  double offPercent = (reveal / 3.95 - 1) * 100;
  std::printf("%s\n  %s\n  reveal %.4f s (%+.2f%% against 3.95 s)%s\n", who, DescribeClicks(clicks).c_str(), reveal,
              offPercent, AgainstTarget(offPercent > -1 && offPercent < 1, "within 1%").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> speeds;
  for (int i = 1; i < argc; ++i) speeds.push_back(std::atoi(argv[i]));
  if (speeds.empty()) speeds = {3000, 20000};
  if (FindDosbox().empty()) {
    std::fprintf(stderr, "bench_dosbox_reveal: %s\n", NoDosboxMessage);
    return 1;
  }
  std::string error;
  RunSetup setup;
  setup.startCentiseconds = 21 * 360000;
  setup.keys = *ParseKeyScript("6s x", error);

  std::unique_ptr<VirtualPc> machine = PowerOn(setup, RunHistory::Kept);
  machine->Run(ProgramEntry, nullptr);
  Print("virtual PC, its timeline:", ClicksOnTimeline(machine->Events()));

  for (int cycles : speeds) {
    char folder[] = "/tmp/quorvale-reveal-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    DosboxRunOptions options;
    options.run = setup;
    options.cycles = cycles;
    options.recordSound = true;
    options.keepFolder = folder;
    options.timeoutSeconds = 120;
    DosboxRunResult result = RunInDosbox(QUORVALE_COM, DOS_RUNNER_COM, DOSBOX_CLOCK_SHIM, options);
    std::string wav;
    for (const std::string& capture : result.captures)
      if (capture.size() > 4 && capture.substr(capture.size() - 4) == ".wav") wav = capture;
    std::vector<SpeakerClick> clicks;
    if (result.problem.empty() && !wav.empty()) clicks = ClicksInRecording(wav, error);
    std::string who = "DOSBox at " + std::to_string(cycles) + " cycles/ms, its recording:";
    if (!result.problem.empty()) who += " " + result.problem;
    Print(who.c_str(), clicks);
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
  }
  return 0;
}
