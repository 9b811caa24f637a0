#include "host/live/live_host.h"

LiveHost::LiveHost(const RunSetup& setup, FrontEnd& frontEnd, SpeakerSink& sound, Pacer& pacer)
    : machine_(PowerOn(setup, RunHistory::NotKept)),
      frontEnd_(frontEnd),
      sound_(sound),
      pacer_(pacer),
      leaveAtUs_(setup.leaveAtUs) {
  if (leaveAtUs_) machine_->RequestSync(*leaveAtUs_);  // at that moment, not at the next wake
  TellPacerHowToWake();
}

RunResult LiveHost::Run(void (*programEntry)()) { return machine_->Run(programEntry, this, &pacer_); }

void LiveHost::ShowLastPage() { frontEnd_.ShowLastPage(machine_->Display(), machine_->NowNs()); }

bool LiveHost::TakeInput(VirtualPc& machine) {
  FrontEndInput input;
  input.descriptorQuiet = pacer_.WakeDescriptorQuiet();
  frontEnd_.TakeInput(machine.KeyMomentUs(), input);  // the moment its keys reach the PC
  if (input.stop) {
    stoppedByFrontEnd_ = true;
    machine.Stop();
    return false;
  }
  for (const KeyStroke& key : input.keys) machine.PressKey(key);
  return true;
}

// Woken early: the input is taken now, and whether the front end now waits on time (an Esc to be
// told from a sequence) is told to the pacer; the frame waits for the machine's moment.
void LiveHost::OnInputDuringWait(VirtualPc& machine) {
  if (TakeInput(machine)) TellPacerHowToWake();
}

void LiveHost::OnSync(VirtualPc& machine) {
  if (!TakeInput(machine)) return;
  LeaveWhenDue(machine);
  frontEnd_.ShowFrame(machine.Display(), machine.NowNs());
  TellPacerHowToWake();  // after drawing, which may have taken in the front end's events
  sound_.Feed(machine.SpeakerChanges(), machine.NowNs());
  machine.ForgetSpeakerChanges();  // a run left for days keeps no history
}

// From the moment on, the leaving key whenever the program has taken the last: a key on the info
// screen only brings the title back, and the next one, waiting through the title's reveal, ends the
// status cycle. One more may wait in the buffer while the wipe runs, which reads none.
void LiveHost::LeaveWhenDue(VirtualPc& machine) {
  if (leaveAtUs_ && machine.NowUs() >= *leaveAtUs_ && !machine.KeyWaiting()) machine.PressKey(LeavingKey);
}
