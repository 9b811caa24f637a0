#include "host/live/live_run.h"

#include "host/audio/speaker_audio.h"
#include "host/common/run_status.h"
#include "host/common/time_of_day.h"
#include "host/live/live_host.h"
#include "host/live/real_time_pacer.h"
#include "pc/virtual/virtual_pc.h"

namespace {

// The terminal's and the window's sound: the audio device.
class DeviceSound : public SpeakerSink {
 public:
  explicit DeviceSound(SpeakerAudio& audio) : audio_(audio) {}
  void Feed(const std::vector<SpeakerChange>& changes, uint64_t nowNs) override { audio_.Feed(changes, nowNs); }

 private:
  SpeakerAudio& audio_;
};

// Their waits end when the front end's descriptor has input.
class LinuxLiveHost : public LiveHost {
 public:
  LinuxLiveHost(FrontEnd& frontEnd, SpeakerSink& sound, RealTimePacer& pacer, std::optional<uint64_t> untilUs)
      : LiveHost(frontEnd, sound, untilUs), pacer_(pacer) {}

 private:
  void AfterFrame() override { pacer_.SetWakeFd(frontEnd_.InputFd()); }  // asked after drawing, which may have taken in events
  RealTimePacer& pacer_;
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
  DeviceSound sound(audio);
  LinuxLiveHost host(frontEnd, sound, pacer, options.untilUs);
  RunResult run = machine.Run(programEntry, &host, &pacer);
  audio.Stop();

  LiveResult result;
  result.ended = run.ended;
  result.exitCode = run.exitCode;
  result.stoppedByFrontEnd = host.StoppedByFrontEnd();
  if (!result.stoppedByFrontEnd) frontEnd.ShowLastPage(machine.Display(), machine.NowNs());
  return result;
}
