// quorvale-capture: the advertisement on the virtual PC, headless and in fast-forward, with a key
// script in and text pages, PNG pictures, the event timeline and recordings (GIF, WAV, MP4) out.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "app/advertisement.h"
#include "host/capture/capture_options.h"
#include "host/capture/capture_outputs.h"
#include "host/files/left_behind_on_signal.h"
#include "host/files/output_file.h"
#include "host/pictures/page_raster.h"
#include "host/pictures/page_text.h"
#include "host/pictures/png_writer.h"
#include "host/run/exit_statuses.h"
#include "host/run/run_setup.h"
#include "host/recording/recordings.h"
#include "host/scene/sauce_record.h"
#include "host/scene/scene_output.h"
#include "host/text/message_text.h"
#include "pc/virtual/virtual_pc.h"
#include "quorvale_version.h"

namespace {

void Say(const std::string& message) { std::fprintf(stderr, "quorvale-capture: %s\n", message.c_str()); }

// Standard output, said once when it fails, and not written after that.
class StandardOutput {
 public:
  bool Write(const std::string& text) {
    if (failed_) return false;
    std::string error;
    failed_ = !WriteStandardOutput(text, error);
    if (failed_) Say(error);
    return !failed_;
  }

 private:
  bool failed_ = false;
};

bool WriteText(OutputFile& file, const std::string& text, std::string& error) {
  file.Write(text.data(), text.size());
  return file.Commit(error);
}

bool WritePicture(OutputFile& file, const DisplayState& display, std::string& error) {
  WritePng(file, DrawDisplay(display));
  return file.Commit(error);
}

// --ans, --xbin and --bin: the page as the scene's art files.
bool WriteArtFile(OutputFile& file, CaptureShot::Kind kind, const DisplayState& display, std::string& error) {
  SceneFormat format = kind == CaptureShot::Kind::Ans    ? SceneFormat::Ans
                       : kind == CaptureShot::Kind::Xbin ? SceneFormat::Xbin
                                                         : SceneFormat::Bin;
  std::vector<uint8_t> bytes = SceneFileOf(format, display, SauceDateToday());
  file.Write(bytes.data(), bytes.size());
  return file.Commit(error);
}

// A descriptor 0, 1 or 2 that was closed when we started is taken by /dev/null, read-only: a file
// of ours opened later cannot land there, and what is written to standard output then fails, as it
// would have, rather than going into that file.
void HoldClosedStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor)
    if (fcntl(descriptor, F_GETFD) < 0 && open("/dev/null", O_RDONLY) != descriptor) return;
}

class CaptureHost : public MachineHost {
 public:
  CaptureHost(const CaptureOptions& options, CaptureOutputs& outputs, Recordings& recordings,
              StandardOutput& standardOutput)
      : options_(options), outputs_(outputs), recordings_(recordings), standardOutput_(standardOutput),
        taken_(options.shots.size(), false) {}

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
    if (shot.kind == CaptureShot::Kind::Text && shot.path == StandardOutputPath) {
      if (!standardOutput_.Write(FormatPageText(display))) failed_ = true;
      return;
    }
    OutputFile& file = outputs_.Shot(i);
    std::string error;
    bool written = shot.kind == CaptureShot::Kind::Text  ? WriteText(file, FormatPageText(display), error)
                   : shot.kind == CaptureShot::Kind::Png ? WritePicture(file, display, error)
                                                         : WriteArtFile(file, shot.kind, display, error);
    if (!written) {
      Say(error);
      failed_ = true;
    }
  }

  const CaptureOptions& options_;
  CaptureOutputs& outputs_;
  Recordings& recordings_;
  StandardOutput& standardOutput_;
  std::vector<bool> taken_;
  bool failed_ = false;
};

std::string Seconds(uint64_t us) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3fs", double(us) / 1e6);
  return text;
}

// What the run never reached is worth a word: the script most likely meant it. A key after the end
// is never pressed; a page or a recording later than where --until stopped the machine shows the
// machine as it stood there (after the program's own end, the page it left is what was asked for).
void SayWhatComesTooLate(const CaptureOptions& options, const RunResult& result, uint64_t stopUs) {
  const std::string stopped = result.ended ? "the program ended" : "--until stopped the machine";
  for (const ScriptedKey& key : options.run.keys)
    if (key.atUs > stopUs)
      Say("the key '" + key.name + "' at " + Seconds(key.atUs) + " is never pressed: " + stopped + " at " +
          Seconds(stopUs));
  if (result.ended) return;
  for (const CaptureShot& shot : options.shots)
    if (shot.atUs && *shot.atUs > stopUs)
      Say(std::string("the ") + OptionName(shot.kind) + " at " + Seconds(*shot.atUs) + " (" +
          QuotedForMessage(shot.path) + ") is taken at " + Seconds(stopUs) + ": " + stopped + " at " + Seconds(stopUs));
  for (const RecordingRequest& request : options.recordings)
    if (request.toUs && *request.toUs > stopUs && request.fromUs < stopUs)
      Say(std::string(request.kind == RecordingRequest::Kind::Gif   ? "the --gif"
                      : request.kind == RecordingRequest::Kind::Wav ? "the --wav"
                                                                    : "the --mp4") +
          " to " + Seconds(*request.toUs) + " (" + QuotedForMessage(request.path) + ") ends at " + Seconds(stopUs) +
          ": " + stopped + " at " + Seconds(stopUs));
}

std::string EventLog(const VirtualPc& machine) {
  std::string events;
  for (const TimelineEvent& event : machine.Events()) events += FormatEvent(event) + "\n";
  return events;
}

}  // namespace

int main(int argc, char** argv) {
  HoldClosedStandardDescriptors();
  // A file past the size limit is a failure to say, like a full disk (and ffmpeg inherits this).
  signal(SIGXFSZ, SIG_IGN);
  RemoveLeftoversOnSignals();
  StandardOutput standardOutput;

  std::string error;
  auto options = ParseCaptureOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    Say(error);
    return CaptureFailedStatus;
  }
  if (options->help || options->version)
    return standardOutput.Write(options->help ? CaptureUsage() : "quorvale-capture " QUORVALE_VERSION "\n")
               ? 0
               : CaptureFailedStatus;

  CaptureOutputs outputs;
  if (!outputs.Begin(*options, error)) {
    Say(error);
    return CaptureFailedStatus;
  }
  std::unique_ptr<VirtualPc> powered = PowerOn(options->run, RunHistory::Kept);
  VirtualPc& machine = *powered;
  for (const CaptureShot& shot : options->shots)
    if (shot.atUs) machine.RequestSync(*shot.atUs);
  Recordings recordings;
  if (!recordings.Start(options->recordings, outputs.Recordings(), machine, error)) {
    Say(error);
    return CaptureFailedStatus;
  }

  CaptureHost host(*options, outputs, recordings, standardOutput);
  RunResult result = machine.Run(ProgramEntry, &host);  // no pacer: fast-forward
  host.TakeRemaining(machine);
  bool written = recordings.Finish(machine, result.ended, error);
  if (!written) Say(error);

  if (options->eventsPath == StandardOutputPath) {
    written = standardOutput.Write(EventLog(machine)) && written;
  } else if (!options->eventsPath.empty() && !WriteText(outputs.Events(), EventLog(machine), error)) {
    Say(error);
    written = false;
  }
  SayWhatComesTooLate(*options, result, machine.NowUs());
  if (host.Failed() || !written) return CaptureFailedStatus;
  if (!result.ended) {
    Say("stopped at " + Seconds(machine.NowUs()) + " with the program still running");
    return StoppedStatus;
  }
  return result.exitCode;
}
