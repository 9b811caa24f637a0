#include "host/live/live_host.h"

namespace {

// The keyboard BIOS's buffer, by its head and tail in the BIOS data area: empty when they meet.
bool KeyBufferEmpty(const VirtualPc& machine) {
  return machine.MemoryWord(0x0040, 0x001A) == machine.MemoryWord(0x0040, 0x001C);
}

}  // namespace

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

void LiveHost::OnSync(VirtualPc& machine) {
  FrontEndInput input;
  input.descriptorQuiet = pacer_.WakeDescriptorQuiet();
  frontEnd_.TakeInput(machine.NowUs(), input);
  if (input.stop) {
    stoppedByFrontEnd_ = true;
    machine.Stop();
    return;
  }
  for (const KeyStroke& key : input.keys) machine.PressKey(key);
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
  if (leaveAtUs_ && machine.NowUs() >= *leaveAtUs_ && KeyBufferEmpty(machine)) machine.PressKey(LeavingKey);
}
