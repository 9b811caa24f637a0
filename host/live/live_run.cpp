#include "host/live/live_run.h"

#include "host/audio/speaker_audio.h"
#include "host/run/run_status.h"
#include "host/live/live_host.h"
#include "host/live/real_time_pacer.h"

namespace {

// The terminal's and the window's sound: the audio device.
class DeviceSound : public SpeakerSink {
 public:
  explicit DeviceSound(SpeakerAudio& audio) : audio_(audio) {}
  void Feed(const std::vector<SpeakerChange>& changes, uint64_t nowNs) override { audio_.Feed(changes, nowNs); }

 private:
  SpeakerAudio& audio_;
};

}  // namespace

int LiveResult::ExitStatus() const { return ended ? exitCode : StoppedStatus; }

LiveResult RunLive(void (*programEntry)(), const LiveOptions& options, FrontEnd& frontEnd) {
  SpeakerAudio audio;
  if (!options.mute) audio.Start();

  std::unique_ptr<VirtualPc> machine = PowerOn(options.run, RunHistory::NotKept);
  RealTimePacer pacer;
  DeviceSound sound(audio);
  LiveHost host(frontEnd, sound, pacer, options.run.leaveAtUs);
  RunResult run = machine->Run(programEntry, &host, &pacer);
  audio.Stop();

  LiveResult result;
  result.ended = run.ended;
  result.exitCode = run.exitCode;
  result.stoppedByFrontEnd = host.StoppedByFrontEnd();
  if (!result.stoppedByFrontEnd) frontEnd.ShowLastPage(machine->Display(), machine->NowNs());
  return result;
}
