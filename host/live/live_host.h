// The host's side of a live run at each display refresh, whatever the front end and the sound
// device: the person's input to the machine, the display to the front end, the speaker's changes to
// the sound, and the front end's word on how it can wake the machine to the pacer.
#pragma once

#include <cstdint>
#include <vector>

#include "host/live/live_run.h"
#include "pc/virtual/virtual_pc.h"

// Where the speaker's changes go: the audio device, or a browser's audio.
class SpeakerSink {
 public:
  virtual ~SpeakerSink() = default;
  virtual void Feed(const std::vector<SpeakerChange>& changes, uint64_t nowNs) = 0;
};

class LiveHost : public MachineHost {
 public:
  LiveHost(FrontEnd& frontEnd, SpeakerSink& sound, Pacer& pacer) : frontEnd_(frontEnd), sound_(sound), pacer_(pacer) {
    TellPacerHowToWake();
  }

  void OnSync(VirtualPc& machine) override;
  bool StoppedByFrontEnd() const { return stoppedByFrontEnd_; }

 private:
  void TellPacerHowToWake() { pacer_.SetWake(frontEnd_.WakeFd(), frontEnd_.WaitsOnTime()); }

  FrontEnd& frontEnd_;
  SpeakerSink& sound_;
  Pacer& pacer_;
  bool stoppedByFrontEnd_ = false;
};
