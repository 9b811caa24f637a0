// quorvale-dosbox: the capture tool's runs in DOSBox. It takes the capture tool's options for keys,
// text pages, adapter, time of day and stop, and writes the same --text pages, so that the two
// machines compare cell for cell:
//   quorvale-dosbox --adapter ega --time 21:00:00.00 --keys "5s i 7s x" --text 6s=info.txt
// Keys and pages fall on BIOS ticks (the first at or after each moment). --png T=FILE (one) is DOSBox's
// own screenshot of that tick, the machine held still meanwhile (a 720x400 PNG on VGA). Its own options:
//   --wav FILE     DOSBox's recording of the sound, from the program's start to the end of the run
//   --cycles N     DOSBox's fixed cycles a millisecond (3000)
//   --real-time    DOSBox at its own pace, without the clock shim
//   --window       a window on $DISPLAY rather than none
//   --memory P     the program gets a memory block of only P paragraphs
//   --keep DIR     the run's files (configuration, RUN.TXT, results, DOSBox's log) left in DIR
//   --timeout S    DOSBox killed after S seconds (240)
// Exit status: the program's exit code; 124 when --until stopped it; 2 for a bad option; 3, with one
// line on standard error, when DOSBox is missing or the run went wrong.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host/capture/capture_options.h"
#include "host/run/exit_statuses.h"
#include "tests/dos/dosbox_machine.h"
#include "tests/support/temporary_path.h"

namespace {

const char Usage[] =
    "usage: quorvale-dosbox [--keys SCRIPT] [--text T=FILE]... [--png T=FILE]... [--wav FILE]\n"
    "                       [--adapter vga|ega|cga|mda] [--until T]\n"
    "                       [--time HH:MM:SS.hh] [--cycles N] [--real-time] [--window] [--memory P]\n"
    "                       [--keep DIR] [--timeout S]\n"
    "Runs quorvale.com in DOSBox with the capture tool's keys and text pages.\n";

bool ReadNumber(const std::string& text, int low, int high, int& value) {
  try {
    size_t used = 0;
    value = std::stoi(text, &used);
    return used == text.size() && value >= low && value <= high;
  } catch (...) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  DosboxRunOptions run;
  std::vector<std::string> captureArguments;
  std::string wavPath;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    auto value = [&](int low, int high, int& into) {
      if (i + 1 >= argc || !ReadNumber(argv[i + 1], low, high, into)) {
        std::fprintf(stderr, "quorvale-dosbox: %s needs a number from %d to %d\n", argument.c_str(), low, high);
        std::exit(2);
      }
      ++i;
    };
    int number = 0;
    if (argument == "--cycles") value(100, 1000000, run.cycles);
    else if (argument == "--timeout") value(1, 86400, run.timeoutSeconds);
    else if (argument == "--memory") {
      value(16, 0xA000, number);
      run.memoryParagraphs = uint16_t(number);
    } else if (argument == "--real-time") run.realTime = true;
    else if (argument == "--window") run.window = run.realTime = true;
    else if (argument == "--keep" && i + 1 < argc) run.keepFolder = argv[++i];
    else if (argument == "--wav" && i + 1 < argc) wavPath = argv[++i];
    else if (argument == "--events") {
      std::fprintf(stderr, "quorvale-dosbox: %s is the capture tool's alone\n", argument.c_str());
      return 2;
    } else captureArguments.push_back(argument);
  }
  std::string error;
  auto options = ParseCaptureOptions(captureArguments, error);
  if (!options) {
    std::fprintf(stderr, "quorvale-dosbox: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(Usage, stdout);
    return 0;
  }
  run.run = options->run;
  if (!run.run.startCentiseconds) run.run.startCentiseconds = 21 * 360000;
  std::vector<CaptureShot> pictures;
  for (const CaptureShot& shot : options->shots) {
    if (shot.kind == CaptureShot::Kind::Text) {
      run.shots.push_back(shot.atUs);
    } else if (!shot.atUs) {
      std::fprintf(stderr, "quorvale-dosbox: --png takes a moment, not 'exit'\n");
      return 2;
    } else if (!pictures.empty()) {
      std::fprintf(stderr, "quorvale-dosbox: one --png a run\n");
      return 2;
    } else {
      pictures.push_back(shot);
      run.pictureUs = shot.atUs;
    }
  }
  run.recordSound = !wavPath.empty();
  std::string folder = TemporaryPath("quorvale-dosbox-XXXXXX");
  bool ownFolder = run.keepFolder.empty() && (run.pictureUs || run.recordSound);
  if (ownFolder) {
    if (!mkdtemp(folder.data())) return 3;
    run.keepFolder = folder;
  }

  DosboxRunResult result = RunInDosbox(QUORVALE_COM, DOS_RUNNER_COM, DOSBOX_CLOCK_SHIM, run);
  // DOSBox's screenshots and recording, in the order they were asked for, to their files.
  std::vector<std::string> images, sounds;
  for (const std::string& capture : result.captures)
    (capture.size() > 4 && capture.substr(capture.size() - 4) == ".wav" ? sounds : images).push_back(capture);
  std::vector<std::pair<std::string, std::string>> moves;
  for (size_t i = 0; i < pictures.size(); ++i)
    if (i < images.size()) moves.push_back({images[i], pictures[i].path});
  if (!wavPath.empty() && !sounds.empty()) moves.push_back({sounds[0], wavPath});
  bool missing = images.size() < pictures.size() || (!wavPath.empty() && sounds.empty());
  for (const auto& [from, to] : moves) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    if (!out) {
      std::fprintf(stderr, "quorvale-dosbox: %s: could not be written\n", to.c_str());
      return 2;
    }
  }
  if (ownFolder) std::system(("rm -rf '" + std::string(folder) + "'").c_str());
  if (result.problem.empty() && missing) result.problem = "DOSBox saved fewer screenshots or recordings than asked for";
  if (!result.problem.empty()) {
    std::fprintf(stderr, "quorvale-dosbox: %s\n", result.problem.c_str());
    return 3;
  }
  std::vector<std::string> textPaths;
  for (const CaptureShot& shot : options->shots)
    if (shot.kind == CaptureShot::Kind::Text) textPaths.push_back(shot.path);
  for (size_t i = 0; i < textPaths.size(); ++i) {
    std::string text = FormatDosboxPage(result.pages[i]);
    const std::string& path = textPaths[i];
    if (path == "-") {
      std::cout << text << std::flush;
      continue;
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
      std::fprintf(stderr, "quorvale-dosbox: %s: could not be written\n", path.c_str());
      return 2;
    }
  }
  if (result.exitCode == StoppedStatus)
    std::fprintf(stderr, "quorvale-dosbox: stopped with the program still running\n");
  return result.exitCode;
}
