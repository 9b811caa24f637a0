// The host's side of a live run at each display refresh, whatever the front end and the sound
// device: the person's input to the machine, the display to the front end, the speaker's changes to
// the sound, and the front end's word on how it can wake the machine to the pacer.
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

// The key the advertisement is made to leave with at the run's own end: Esc, which names nothing
// in the program (any key but i ends the status cycle and closes the info screen).
constexpr KeyStroke LeavingKey{0x011B};

class LiveHost : public MachineHost {
 public:
  // leaveAtUs: the run's own end (--for, a caller's time left), the virtual time from which the
  // advertisement is made to leave as a person leaves it, with a key; none: it runs until it ends.
  LiveHost(FrontEnd& frontEnd, SpeakerSink& sound, Pacer& pacer, std::optional<uint64_t> leaveAtUs = std::nullopt)
      : frontEnd_(frontEnd), sound_(sound), pacer_(pacer), leaveAtUs_(leaveAtUs) {
    TellPacerHowToWake();
  }

  void OnSync(VirtualPc& machine) override;
  bool StoppedByFrontEnd() const { return stoppedByFrontEnd_; }

 private:
  void TellPacerHowToWake() { pacer_.SetWake(frontEnd_.WakeFd(), frontEnd_.WaitsOnTime()); }
  void LeaveWhenDue(VirtualPc& machine);

  FrontEnd& frontEnd_;
  SpeakerSink& sound_;
  Pacer& pacer_;
  const std::optional<uint64_t> leaveAtUs_;
  bool leaveSyncAsked_ = false;
  bool stoppedByFrontEnd_ = false;
};
