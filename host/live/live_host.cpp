#include "host/live/live_host.h"

void LiveHost::OnSync(VirtualPc& machine) {
  FrontEndInput input;
  frontEnd_.TakeInput(machine.NowUs(), input);
  if (input.stop) {
    stoppedByFrontEnd_ = true;
    machine.Stop();
    return;
  }
  for (const KeyStroke& key : input.keys) machine.PressKey(key);
  frontEnd_.ShowFrame(machine.Display(), machine.NowNs());
  TellPacerHowToWake();  // after drawing, which may have taken in the front end's events
  sound_.Feed(machine.SpeakerChanges(), machine.NowNs());
  machine.ForgetSpeakerChanges();  // a run left for days keeps no history
}
