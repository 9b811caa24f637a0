// A live run, assembled the one way every live host uses: the virtual PC powered on from the run's
// setup, a front end, the speaker's sound and a pacer that holds the machine to real time. The
// terminal and the window (RunLive, live_run.h), a board's caller (caller_screen.cpp) and the web
// page (web_session.cpp) each make one with their own front end, sound and pacer.
//
// At each display refresh it passes the person's input to the machine, the display to the front
// end, the speaker's changes to the sound, and the front end's word on how it can wake the machine
// to the pacer. From the setup's leaveAtUs on (the run's own end: --for, a caller's time left), it
// makes the advertisement leave as a person leaves it, with a key.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/live/live_run.h"
#include "host/run/run_setup.h"
#include "pc/virtual/virtual_pc.h"

// Where the speaker's changes go: the audio device, a CTerm caller's music, or a browser's audio.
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
  // Powers the machine on (it keeps no history: a live run may last for days).
  LiveHost(const RunSetup& setup, FrontEnd& frontEnd, SpeakerSink& sound, Pacer& pacer);

  // Runs the program until it ends, the front end stops the run or the stop time comes. The web
  // page calls it again each time it winds a suspended wait back.
  RunResult Run(void (*programEntry)());
  // The page as the program left it, on the front end.
  void ShowLastPage();
  bool StoppedByFrontEnd() const { return stoppedByFrontEnd_; }
  VirtualPc& Machine() { return *machine_; }

 private:
  void OnSync(VirtualPc& machine) override;
  void OnInputDuringWait(VirtualPc& machine) override;
  // The front end's input passed to the machine; false when the run is to end.
  bool TakeInput(VirtualPc& machine);
  void TellPacerHowToWake() { pacer_.SetWake(frontEnd_.WakeFd(), frontEnd_.WaitsOnTime()); }
  void LeaveWhenDue(VirtualPc& machine);

  std::unique_ptr<VirtualPc> machine_;
  FrontEnd& frontEnd_;
  SpeakerSink& sound_;
  Pacer& pacer_;
  const std::optional<uint64_t> leaveAtUs_;
  bool stoppedByFrontEnd_ = false;
};
