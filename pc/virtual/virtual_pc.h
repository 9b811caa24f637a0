// The virtual PC: a real-mode memory image with the BIOS and DOS services the program calls, a
// display adapter, the timer's speaker channel and the keyboard, all on one virtual clock.
//
// Time passes only when the program touches the machine: every access through the boundary costs a
// fixed small amount of virtual time, as instructions cost cycles on a real CPU, so busy loops make
// time pass. Devices are computed from that clock; nothing inside reads a clock of the host's. A
// live host passes a pacer that holds the virtual clock to its own; without one the machine runs in
// fast-forward.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/virtual/bios_data_area.h"
#include "pc/virtual/display_card.h"
#include "pc/virtual/machine_types.h"
#include "pc/virtual/pacer.h"
#include "pc/virtual/program_exit.h"
#include "pc/virtual/speaker.h"
#include "pc/virtual/timeline.h"

// The host's side of a run: called at every display refresh and at the times it asked for.
class MachineHost {
 public:
  virtual ~MachineHost() = default;
  virtual void OnSync(class VirtualPc& machine) = 0;
};

// A write to an I/O port, kept when the host asks for them (tests of exact port sequences).
struct PortWrite {
  uint64_t atNs;
  uint16_t port;
  uint8_t value;
};

// A software interrupt as the program called it, kept when the host asks for them.
struct InterruptCall {
  uint64_t atNs;
  uint8_t number;
  Registers registers;  // as they went in
};

class VirtualPc {
 public:
  explicit VirtualPc(const MachineOptions& options);
  VirtualPc(const VirtualPc&) = delete;
  VirtualPc& operator=(const VirtualPc&) = delete;

  // Runs the program on this machine until it ends or the host stops it, paced by pacer (none:
  // fast-forward). Every run starts with the program's own values as a freshly loaded image holds them.
  RunResult Run(void (*programEntry)(), MachineHost* host, Pacer* pacer = nullptr);

  // For the host, between syncs.
  void ScheduleKey(uint64_t atUs, KeyStroke key);  // keys of a script, in time order
  void PressKey(KeyStroke key);                     // a key now (from a person)
  void RequestSync(uint64_t atUs);                  // an extra OnSync at that virtual time
  void Stop();                                      // ends the run after this OnSync
  uint64_t NowUs() const { return nowNs_ / 1000; }
  uint64_t NowNs() const { return nowNs_; }
  uint64_t FramePeriodNs() const { return card_.FramePeriodNs(); }
  DisplayState Display() const;
  // The display as the card shows it at a later moment with nothing written meanwhile: after a run,
  // a PC goes on showing the page the program left, its cursor and blinking characters with it.
  DisplayState DisplayAt(uint64_t atNs) const;
  const std::vector<TimelineEvent>& Events() const { return timeline_.Events(); }
  const SpeakerChannel& Speaker() const { return speaker_; }
  void ForgetSpeakerChanges() { speaker_.ForgetChanges(); }
  const MachineOptions& Options() const { return options_; }
  const std::string& StandardOutput() const { return standardOutput_; }
  int MouseResets() const { return mouseResets_; }
  uint64_t IdlePollsSkipped() const { return idlePollsSkipped_; }
  void TracePortWrites(bool on) { tracePorts_ = on; }
  const std::vector<PortWrite>& PortWrites() const { return portWrites_; }
  void TraceInterrupts(bool on) { traceInterrupts_ = on; }
  const std::vector<InterruptCall>& InterruptCalls() const { return interruptCalls_; }

  // Direct looks into memory, for front ends and tests; they cost no time.
  uint8_t MemoryByte(uint16_t segment, uint16_t offset) const;
  uint16_t MemoryWord(uint16_t segment, uint16_t offset) const;
  void SetMemoryByte(uint16_t segment, uint16_t offset, uint8_t value);

  // The boundary, as the program sees it (pc/machine.h forwards here).
  uint8_t PeekByte(uint16_t segment, uint16_t offset);
  uint16_t PeekWord(uint16_t segment, uint16_t offset);
  void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
  void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);
  void FillWords(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count);
  void CopyWords(uint16_t targetSegment, uint16_t targetOffset, uint16_t sourceSegment,
                 uint16_t sourceOffset, uint16_t count);
  uint8_t PortIn(uint16_t port);
  void PortOut(uint16_t port, uint8_t value);
  void DisableInterrupts();
  void EnableInterrupts();
  void CallInterrupt(uint8_t number, Registers& registers);
  FarPointer HandlerAddress(InterruptHandler handler);
  FarPointer TableAddress(const void* table, uint16_t length);
  [[noreturn]] void EndProcess(uint8_t exitCode);

 private:
  // Services, one file each.
  void VideoBios(Registers& r);
  void KeyboardBios(Registers& r);
  void DosServices(Registers& r);
  void MouseDriver(Registers& r);

  // Video BIOS helpers (video_bios.cpp).
  void SetVideoMode(uint8_t mode);
  void LoadCharacterSet(Registers& r);
  void ScrollWindow(int lines, uint8_t attribute, int top, int left, int bottom, int right, bool up);
  void TeletypeOutput(uint8_t character);
  void RecalculateRows(int glyphHeight);
  bool IsEgaOrVga() const { return card_.IsEgaOrVga(); }
  uint16_t TextSegment() const;
  void Beep(uint16_t divisor, uint64_t durationNs);

  // Idle polling (idle_polls.cpp).
  void NoteChange() { passChanged_ = true; }
  void NoteMemoryChange() { passChanged_ = memoryChanged_ = true; }
  void SkipAheadIfIdle();
  struct IdleWake {
    uint64_t atNs;
    bool showsSomething;  // a frame whose picture changes by itself, or one owed after a change
  };
  IdleWake NextIdleWake() const;
  int PictureChangeFrames() const;
  static bool ServiceChangesMemory(uint8_t number, const Registers& r);

  // Keyboard (keyboard_bios.cpp).
  void DeliverKey(KeyStroke key);
  bool StoreKey(uint16_t biosCode);
  bool KeyBufferEmpty() const;
  uint16_t RemoveKey();
  void WaitForKey();

  // Clock and scheduling.
  void Spend(uint64_t costNs) {
    nowNs_ += costNs;
    if (nowNs_ >= nextServiceNs_) Service();
  }
  void Service();
  void UpdateTickCount();
  void PlanNextService();
  void RunInterruptVector(uint8_t number);

  uint8_t* At(uint16_t segment, uint16_t offset) {
    return &memory_[((uint32_t(segment) << 4) + offset) & 0xFFFFF];
  }
  const uint8_t* At(uint16_t segment, uint16_t offset) const {
    return &memory_[((uint32_t(segment) << 4) + offset) & 0xFFFFF];
  }
  // A write of the program's: a byte that takes a new value is a change of what the program sees.
  void WriteMemory(uint16_t segment, uint16_t offset, uint8_t value) {
    uint8_t* byte = At(segment, offset);
    if (*byte != value) {
      *byte = value;
      NoteMemoryChange();
    }
  }
  BiosDataArea Bda() { return BiosDataArea(&memory_[0x400]); }
  ConstBiosDataArea Bda() const { return ConstBiosDataArea(&memory_[0x400]); }

  MachineOptions options_;
  std::vector<uint8_t> memory_;
  uint64_t nowNs_ = 0;
  uint64_t nextServiceNs_ = 0;
  uint64_t nextFrameNs_ = 0;
  uint64_t nextTickNs_ = 0;
  uint32_t ticksAtPowerOn_ = 0;
  uint64_t ticksCounted_ = 0;
  std::vector<uint64_t> requestedSyncs_;  // sorted
  struct ScheduledKey {
    uint64_t atNs;
    KeyStroke key;
  };
  std::vector<ScheduledKey> scheduledKeys_;  // in time order
  size_t nextScheduledKey_ = 0;
  std::vector<KeyStroke> pressedKeys_;
  bool interruptsEnabled_ = true;
  bool breakPending_ = false;  // a Ctrl-Break that arrived while interrupts were off
  bool inService_ = false;
  bool stopRequested_ = false;
  MachineHost* host_ = nullptr;
  Pacer* pacer_ = nullptr;

  DisplayCard card_;

  SpeakerChannel speaker_;
  Timeline timeline_;
  std::vector<InterruptHandler> handlers_;
  std::string standardOutput_;
  int mouseResets_ = 0;
  // Since the last keyboard poll that found nothing: whether the program changed anything or read a
  // device that moves between ticks, and what the BIOS data area and its own values were then.
  bool passChanged_ = true;
  bool memoryChanged_ = true;  // a byte of memory took a new value, or a service that writes memory ran
  std::vector<uint8_t> biosDataAtPoll_;
  std::vector<char> programStateAtPoll_;
  bool frameOwed_ = true;  // a pass changed the picture since the host's last sync
  // Woken from idling, the machine is ahead of its host until a pass shows something new.
  bool aheadOfHost_ = false;
  bool wokeToShow_ = false;           // ... woken for a frame that shows something by itself
  uint64_t lastHostSyncNs_ = 0;
  static constexpr uint64_t FastForwardSyncNs = 250000000;  // unpaced, the host is synced at least this often
  int pictureChangeFrames_ = 8;  // as PictureChangeFrames() found it after the last pass that changed anything
  uint64_t idlePollsSkipped_ = 0;
  bool tracePorts_ = false;
  std::vector<PortWrite> portWrites_;
  bool traceInterrupts_ = false;
  std::vector<InterruptCall> interruptCalls_;
};

// The machine the boundary functions of pc/machine.h act on while a run is under way.
VirtualPc* ActiveMachine();
