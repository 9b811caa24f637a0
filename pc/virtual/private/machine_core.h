// The virtual PC's core: the run, the clock and what falls due on it (the BIOS tick, keys, the
// host's syncs), the program's boundary (pc/machine.h acts on the core of the machine that is
// running) and the host's. It holds the memory image, decodes the ports of the display card and the
// speaker, and knows the BIOS and DOS services only by the vectors they are attached to; to them it
// is their bus (service_bus.h). machine_board.h builds the whole machine around it.
#pragma once

#include "pc/virtual/private/inside_only.h"

#include <cstdint>
#include <vector>

#include "pc/machine.h"
#include "pc/virtual/machine_types.h"
#include "pc/virtual/program_exit.h"
#include "pc/virtual/private/display_card.h"
#include "pc/virtual/private/idle_polls.h"
#include "pc/virtual/private/memory_image.h"
#include "pc/virtual/private/service_bus.h"
#include "pc/virtual/private/speaker.h"
#include "pc/virtual/timeline.h"

class InterruptService;
class KeyboardInterrupt;
class MachineHost;
class MachineObserver;
class Pacer;
class VirtualPc;

class MachineCore final : public ServiceBus {
 public:
  // Powered on: every vector at the BIOS's iret, the tick count at the options' time of day.
  MachineCore(const MachineOptions& options, DisplayCard& card, SpeakerChannel& speaker, VirtualPc& face);
  MachineCore(const MachineCore&) = delete;
  MachineCore& operator=(const MachineCore&) = delete;

  // A service at its vector, and the keyboard interrupt's handler.
  void AttachService(uint8_t vector, InterruptService& service) { services_[vector] = &service; }
  void AttachKeyboard(KeyboardInterrupt& keyboard) { keyboard_ = &keyboard; }

  // What VirtualPc offers its hosts (pc/virtual/virtual_pc.h says what each does).
  RunResult Run(void (*programEntry)(), MachineHost* host, Pacer* pacer = nullptr);
  void ScheduleKey(uint64_t atUs, KeyStroke key);
  void PressKey(KeyStroke key);
  uint64_t KeyMomentUs() const { return nowNs_ / 1000 + 1; }
  // Whether a key waits for the program: in the keyboard's ring, or pressed and not there yet.
  bool KeyWaiting() const { return !memory_.BiosData().KeyBufferEmpty() || !pressedKeys_.empty(); }
  void RequestSync(uint64_t atUs);
  void Stop() { stopRequested_ = true; }
  uint64_t FramePeriodNs() const { return framePeriodNs_; }
  DisplayState Display() const { return DisplayAt(nowNs_); }
  DisplayState DisplayAt(uint64_t atNs) const { return card_.ShownAt(memory_, atNs); }
  const std::vector<TimelineEvent>& Events() const { return timeline_.Events(); }
  const std::vector<SpeakerChange>& SpeakerChanges() const { return speaker_.Changes(); }
  void ForgetSpeakerChanges() { speaker_.ForgetChanges(); }
  const MachineOptions& Options() const { return options_; }
  void Observe(MachineObserver* observer) { observer_ = observer; }

  // The boundary, as the program sees it (pc/machine.h forwards here).
  uint8_t PeekByte(uint16_t segment, uint16_t offset) {  // inline: the program's busy waits are made of these
    AdvanceClock(MemoryAccessNs);
    return memory_.Byte(segment, offset);
  }
  uint16_t PeekWord(uint16_t segment, uint16_t offset);
  void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
  void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);
  void FillWords(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count);
  void CopyWords(uint16_t targetSegment, uint16_t targetOffset, uint16_t sourceSegment,
                 uint16_t sourceOffset, uint16_t count);
  uint8_t PortIn(uint16_t port);
  void PortOut(uint16_t port, uint8_t value) override;  // the services' port writes too
  void DisableInterrupts();
  void EnableInterrupts();
  void CallInterrupt(uint8_t number, Registers& registers);
  FarPointer HandlerAddress(InterruptHandler handler);
  FarPointer TableAddress(const void* table, uint16_t length);
  [[noreturn]] void EndProcess(uint8_t exitCode) override;  // the services' terminate too

  // The rest of the services' bus (service_bus.h).
  MemoryImage& Memory() override { return memory_; }
  uint64_t NowNs() const override { return nowNs_; }
  // The clock moves on by what an access or a service costs; whatever falls due by then is run.
  void AdvanceClock(uint64_t costNs) override {
    nowNs_ += costNs;
    if (nowNs_ >= nextDueNs_) RunWhatIsDue();
  }
  void Record(TimelineEvent::Kind kind, uint32_t value) override { timeline_.Record(nowNs_, kind, value); }
  void RunVector(uint8_t number) override;
  bool CallService(uint8_t vector, Registers& registers) override;
  uint8_t PortValue(uint16_t port) const override;
  bool InterruptsEnabled() const override { return interruptsEnabled_; }
  void SetInterruptsEnabled(bool enabled) override { interruptsEnabled_ = enabled; }
  void KeyPollFoundNothing() override;
  void HaltForKey() override;
  MachineObserver* Observer() const override { return observer_; }

  // The machine whose run is under way, which the boundary functions of pc/machine.h act on.
  static MachineCore* Active() { return active_; }

 private:
  // What a memory access through the boundary costs in virtual time (machine_core.cpp has the rest).
  // About a microsecond makes the console's calibration count about 55,000 loops a tick, 1,000 a
  // millisecond.
  static constexpr uint64_t MemoryAccessNs = 1000;
  static inline MachineCore* active_ = nullptr;

  // Idle polling: a keyboard poll that found nothing may move the clock on (idle_polls.h).
  void NoteChange() { idle_.NoteChange(); }
  void NoteMemoryChange() { idle_.NoteMemoryChange(); }
  // A write of the program's: a byte that takes a new value is a change of what the program sees.
  void WriteMemory(uint16_t segment, uint16_t offset, uint8_t value) {
    uint8_t* byte = memory_.ByteAt(segment, offset);
    if (*byte != value) {
      *byte = value;
      NoteMemoryChange();
    }
  }

  // Clock and scheduling: whatever falls due (the tick, keys, the host's sync) is run as soon as the
  // clock reaches it.
  void RunWhatIsDue();
  void EndRun();
  [[noreturn]] void LeaveRun(RunResult how);
  void SyncHost();
  void PaceToHost();
  void UpdateTickCount();
  void PlanNextDue();
  uint64_t NextTickKeyOrSyncNs() const;
  void DeliverKey(KeyStroke key);

  MachineOptions options_;
  MemoryImage memory_;
  DisplayCard& card_;
  const uint64_t framePeriodNs_;  // the card's, which its adapter fixes
  SpeakerChannel& speaker_;
  uint64_t nowNs_ = 0;
  uint64_t nextDueNs_ = 0;
  uint64_t nextFrameNs_ = 0;
  uint64_t nextTickNs_ = 0;
  uint64_t ticksCounted_ = 0;
  std::vector<uint64_t> requestedSyncs_;  // sorted
  struct ScheduledKey {
    uint64_t atNs;
    KeyStroke key;
  };
  std::vector<ScheduledKey> scheduledKeys_;  // in time order
  size_t nextScheduledKey_ = 0;
  std::vector<ScheduledKey> pressedKeys_;  // a person's, each at its moment (PressKey), in time order
  bool interruptsEnabled_ = true;
  bool runningWhatIsDue_ = false;
  bool stopRequested_ = false;
  VirtualPc& face_;  // the machine as its host sees it, handed to the host at each sync
  MachineHost* host_ = nullptr;
  Pacer* pacer_ = nullptr;
  MachineObserver* observer_ = nullptr;

  Timeline timeline_;
  InterruptService* services_[256] = {};
  KeyboardInterrupt* keyboard_ = nullptr;
  std::vector<InterruptHandler> handlers_;
  IdlePolls idle_;
  static constexpr uint64_t FastForwardSyncNs = 250000000;  // unpaced, the host is synced at least this often
};
