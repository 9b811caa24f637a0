// The host's side of a live run at each display refresh, whatever the front end and the sound
// device: the person's input to the machine, the display to the front end, the speaker's changes to
// the sound, and the stop at the stop time.
#pragma once

#include <cstdint>
#include <optional>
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
  LiveHost(FrontEnd& frontEnd, SpeakerSink& sound, std::optional<uint64_t> untilUs)
      : frontEnd_(frontEnd), sound_(sound), untilUs_(untilUs) {}

  void OnSync(VirtualPc& machine) override;
  bool StoppedByFrontEnd() const { return stoppedByFrontEnd_; }

 protected:
  // After the frame is shown (drawing may take in the front end's events).
  virtual void AfterFrame() {}
  FrontEnd& frontEnd_;

 private:
  SpeakerSink& sound_;
  std::optional<uint64_t> untilUs_;
  bool stoppedByFrontEnd_ = false;
};
