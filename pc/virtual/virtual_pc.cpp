#include "pc/virtual/virtual_pc.h"

#include "pc/virtual/private/machine_core.h"

VirtualPc::VirtualPc(const MachineOptions& options) : core_(std::make_unique<MachineCore>(options, *this)) {}
VirtualPc::~VirtualPc() = default;

RunResult VirtualPc::Run(void (*programEntry)(), MachineHost* host, Pacer* pacer) {
  return core_->Run(programEntry, host, pacer);
}
void VirtualPc::ScheduleKey(uint64_t atUs, KeyStroke key) { core_->ScheduleKey(atUs, key); }
void VirtualPc::PressKey(KeyStroke key) { core_->PressKey(key); }
void VirtualPc::RequestSync(uint64_t atUs) { core_->RequestSync(atUs); }
void VirtualPc::Stop() { core_->Stop(); }
uint64_t VirtualPc::NowNs() const { return core_->NowNs(); }
uint64_t VirtualPc::FramePeriodNs() const { return core_->FramePeriodNs(); }
DisplayState VirtualPc::Display() const { return core_->Display(); }
DisplayState VirtualPc::DisplayAt(uint64_t atNs) const { return core_->DisplayAt(atNs); }
const std::vector<TimelineEvent>& VirtualPc::Events() const { return core_->Events(); }
const std::vector<SpeakerChange>& VirtualPc::SpeakerChanges() const { return core_->SpeakerChanges(); }
void VirtualPc::ForgetSpeakerChanges() { core_->ForgetSpeakerChanges(); }
const MachineOptions& VirtualPc::Options() const { return core_->Options(); }
const std::string& VirtualPc::StandardOutput() const { return core_->StandardOutput(); }
void VirtualPc::Observe(MachineObserver* observer) { core_->Observe(observer); }
uint8_t VirtualPc::MemoryByte(uint16_t segment, uint16_t offset) const { return core_->MemoryByte(segment, offset); }
uint16_t VirtualPc::MemoryWord(uint16_t segment, uint16_t offset) const { return core_->MemoryWord(segment, offset); }
void VirtualPc::SetMemoryByte(uint16_t segment, uint16_t offset, uint8_t value) {
  core_->SetMemoryByte(segment, offset, value);
}
