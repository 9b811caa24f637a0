#include "pc/virtual/virtual_pc.h"

#include "pc/virtual/private/machine_board.h"

VirtualPc::VirtualPc(const MachineOptions& options) : board_(std::make_unique<MachineBoard>(options, *this)) {}
VirtualPc::~VirtualPc() = default;

RunResult VirtualPc::Run(void (*programEntry)(), MachineHost* host, Pacer* pacer) {
  return board_->core.Run(programEntry, host, pacer);
}
void VirtualPc::ScheduleKey(uint64_t atUs, KeyStroke key) { board_->core.ScheduleKey(atUs, key); }
void VirtualPc::PressKey(KeyStroke key) { board_->core.PressKey(key); }
bool VirtualPc::KeyWaiting() const { return board_->core.KeyWaiting(); }
uint64_t VirtualPc::KeyMomentUs() const { return board_->core.KeyMomentUs(); }
void VirtualPc::RequestSync(uint64_t atUs) { board_->core.RequestSync(atUs); }
void VirtualPc::Stop() { board_->core.Stop(); }
uint64_t VirtualPc::NowNs() const { return board_->core.NowNs(); }
uint64_t VirtualPc::FramePeriodNs() const { return board_->core.FramePeriodNs(); }
DisplayState VirtualPc::Display() const { return board_->core.Display(); }
DisplayState VirtualPc::DisplayAt(uint64_t atNs) const { return board_->core.DisplayAt(atNs); }
const std::vector<TimelineEvent>& VirtualPc::Events() const { return board_->core.Events(); }
const std::vector<SpeakerChange>& VirtualPc::SpeakerChanges() const { return board_->core.SpeakerChanges(); }
void VirtualPc::ForgetSpeakerChanges() { board_->core.ForgetSpeakerChanges(); }
const MachineOptions& VirtualPc::Options() const { return board_->core.Options(); }
const std::string& VirtualPc::StandardOutput() const { return board_->dos.StandardOutput(); }
void VirtualPc::Observe(MachineObserver* observer) { board_->core.Observe(observer); }
uint8_t VirtualPc::MemoryByte(uint16_t segment, uint16_t offset) const {
  return board_->core.Memory().Byte(segment, offset);
}
uint16_t VirtualPc::MemoryWord(uint16_t segment, uint16_t offset) const {
  return board_->core.Memory().Word(segment, offset);
}
void VirtualPc::SetMemoryByte(uint16_t segment, uint16_t offset, uint8_t value) {
  board_->core.Memory().SetByte(segment, offset, value);
}
