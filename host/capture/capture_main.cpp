// quorvale-capture: the advertisement on the virtual PC, headless and in fast-forward, with a key
// script in and text pages, PNG pictures, art files (XBin, BIN), the event timeline and recordings
// (GIF, WAV, MP4) out.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/advertisement.h"
#include "host/capture/capture_options.h"
#include "host/common/page_raster.h"
#include "host/common/page_text.h"
#include "host/common/png_writer.h"
#include "host/common/run_status.h"
#include "host/common/run_setup.h"
#include "host/recording/recordings.h"
#include "host/scene/sauce_record.h"
#include "host/scene/scene_output.h"
#include "pc/virtual/virtual_pc.h"

namespace {

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error) {
  if (path == "-") {
    std::cout << text << std::flush;
    return true;
  }
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) error = path + ": could not be written";
  return bool(out);
}

// --xbin and --bin: the page as the scene's art files.
bool WriteArtFile(const CaptureShot& shot, const DisplayState& display, std::string& error) {
  SceneFormat format = shot.kind == CaptureShot::Kind::Xbin ? SceneFormat::Xbin : SceneFormat::Bin;
  return WriteSceneFile(shot.path, SceneFileOf(format, display, SauceDateToday()), error);
}

class CaptureHost : public MachineHost {
 public:
  CaptureHost(const CaptureOptions& options, Recordings& recordings)
      : options_(options), recordings_(recordings), taken_(options.shots.size(), false) {}

  void OnSync(VirtualPc& machine) override {
    recordings_.OnSync(machine);
    for (size_t i = 0; i < options_.shots.size(); ++i)
      if (!taken_[i] && options_.shots[i].atUs && *options_.shots[i].atUs <= machine.NowUs()) Take(i, machine);
  }

  // What is left: the exit shots, and any moment after the end, which shows the page as it was left.
  void TakeRemaining(VirtualPc& machine) {
    for (size_t i = 0; i < options_.shots.size(); ++i)
      if (!taken_[i]) Take(i, machine);
  }

  bool Failed() const { return failed_; }

 private:
  void Take(size_t i, VirtualPc& machine) {
    taken_[i] = true;
    const CaptureShot& shot = options_.shots[i];
    DisplayState display = machine.Display();
    std::string error;
    bool written = shot.kind == CaptureShot::Kind::Text ? WriteTextFile(shot.path, FormatPageText(display), error)
                   : shot.kind == CaptureShot::Kind::Png  ? WritePng(shot.path, DrawDisplay(display), error)
                                                          : WriteArtFile(shot, display, error);
    if (!written) {
      std::fprintf(stderr, "quorvale-capture: %s\n", error.c_str());
      failed_ = true;
    }
  }

  const CaptureOptions& options_;
  Recordings& recordings_;
  std::vector<bool> taken_;
  bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto options = ParseCaptureOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "quorvale-capture: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(CaptureUsage, stdout);
    return 0;
  }

  std::unique_ptr<VirtualPc> powered = PowerOn(options->run, RunHistory::Kept);
  VirtualPc& machine = *powered;
  for (const CaptureShot& shot : options->shots)
    if (shot.atUs) machine.RequestSync(*shot.atUs);
  Recordings recordings;
  if (!recordings.Start(options->recordings, machine, error)) {
    std::fprintf(stderr, "quorvale-capture: %s\n", error.c_str());
    return 2;
  }

  CaptureHost host(*options, recordings);
  RunResult result = machine.Run(ProgramEntry, &host);  // no pacer: fast-forward
  host.TakeRemaining(machine);
  bool recorded = recordings.Finish(machine, result.ended, error);
  if (!recorded) std::fprintf(stderr, "quorvale-capture: %s\n", error.c_str());

  if (!options->eventsPath.empty()) {
    std::string events;
    for (const TimelineEvent& event : machine.Events()) events += FormatEvent(event) + "\n";
    if (!WriteTextFile(options->eventsPath, events, error)) {
      std::fprintf(stderr, "quorvale-capture: %s\n", error.c_str());
      return 2;
    }
  }
  // Keys of the script that the run never reached are worth a word: the script most likely meant them.
  for (const ScriptedKey& key : options->run.keys) {
    if (key.atUs <= machine.NowUs()) continue;
    std::fprintf(stderr, "quorvale-capture: the key '%s' at %.3fs is never pressed: %s at %.3fs\n", key.name.c_str(),
                 double(key.atUs) / 1e6, result.ended ? "the program ended" : "--until stopped the machine",
                 double(machine.NowUs()) / 1e6);
  }
  if (host.Failed() || !recorded) return 2;
  if (!result.ended) {
    std::fprintf(stderr, "quorvale-capture: stopped at %.3fs with the program still running\n",
                 double(machine.NowUs()) / 1e6);
    return StoppedStatus;
  }
  return result.exitCode;
}
