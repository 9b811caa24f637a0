#include "host/live/live_run.h"

#include "host/audio/speaker_audio.h"
#include "host/run/exit_statuses.h"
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

  RealTimePacer pacer;
  DeviceSound sound(audio);
  LiveHost live(options.run, frontEnd, sound, pacer);
  RunResult run = live.Run(programEntry);
  audio.Stop();

  LiveResult result;
  result.ended = run.ended;
  result.exitCode = run.exitCode;
  result.stoppedByFrontEnd = live.StoppedByFrontEnd();
  if (!result.stoppedByFrontEnd) live.ShowLastPage();
  return result;
}
