#include "host/live/live_run.h"

#include "host/audio/speaker_audio.h"
#include "host/common/run_status.h"
#include "host/common/time_of_day.h"
#include "host/live/real_time_pacer.h"
#include "pc/virtual/virtual_pc.h"

namespace {

class LiveHost : public MachineHost {
 public:
  LiveHost(FrontEnd& frontEnd, SpeakerAudio& audio, RealTimePacer& pacer, const LiveOptions& options)
      : frontEnd_(frontEnd), audio_(audio), pacer_(pacer), options_(options) {}

  void OnSync(VirtualPc& machine) override {
    FrontEndInput input;
    frontEnd_.TakeInput(machine.NowUs(), input);
    if (input.stop) {
      stoppedByFrontEnd_ = true;
      machine.Stop();
      return;
    }
    for (const KeyStroke& key : input.keys) machine.PressKey(key);
    frontEnd_.ShowFrame(machine.Display(), machine.NowNs());
    pacer_.SetWakeFd(frontEnd_.InputFd());  // asked after drawing, which may have taken in events
    audio_.Feed(machine.Speaker().Changes(), machine.NowNs());
    machine.ForgetSpeakerChanges();  // a run left for days keeps no history
    if (options_.untilUs && machine.NowUs() >= *options_.untilUs) machine.Stop();
  }

  bool StoppedByFrontEnd() const { return stoppedByFrontEnd_; }

 private:
  FrontEnd& frontEnd_;
  SpeakerAudio& audio_;
  RealTimePacer& pacer_;
  const LiveOptions& options_;
  bool stoppedByFrontEnd_ = false;
};

}  // namespace

int LiveResult::ExitStatus() const { return ended ? exitCode : StoppedStatus; }

LiveResult RunLive(void (*programEntry)(), const LiveOptions& options, FrontEnd& frontEnd) {
  SpeakerAudio audio;
  if (!options.mute) audio.Start();

  MachineOptions machineOptions;
  machineOptions.adapter = options.adapter;
  machineOptions.startCentiseconds = options.startCentiseconds.value_or(LocalCentiseconds());
  machineOptions.recordTimeline = false;  // nothing here reads it; a live run may last for days
  VirtualPc machine(machineOptions);
  for (const ScriptedKey& key : options.keys) machine.ScheduleKey(key.atUs, key.key);
  if (options.untilUs) machine.RequestSync(*options.untilUs);

  RealTimePacer pacer(frontEnd.InputFd());
  LiveHost host(frontEnd, audio, pacer, options);
  RunResult run = machine.Run(programEntry, &host, &pacer);
  audio.Stop();

  LiveResult result;
  result.ended = run.ended;
  result.exitCode = run.exitCode;
  result.stoppedByFrontEnd = host.StoppedByFrontEnd();
  if (!result.stoppedByFrontEnd) frontEnd.ShowLastPage(machine.Display(), machine.NowNs());
  return result;
}
