#include "host/live/live_host.h"

LiveHost::LiveHost(const RunSetup& setup, FrontEnd& frontEnd, SpeakerSink& sound, Pacer& pacer)
    : machine_(PowerOn(setup, RunHistory::NotKept)), frontEnd_(frontEnd), sound_(sound), pacer_(pacer) {
  TellPacerHowToWake();
}

RunResult LiveHost::Run(void (*programEntry)()) { return machine_->Run(programEntry, this, &pacer_); }

void LiveHost::ShowLastPage() { frontEnd_.ShowLastPage(machine_->Display(), machine_->NowNs()); }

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
