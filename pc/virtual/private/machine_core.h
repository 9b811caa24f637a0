// The virtual PC's inside: the memory image, the BIOS and DOS services, the display card, the
// speaker channel, the keyboard and the clock they share. VirtualPc (pc/virtual/virtual_pc.h) is
// its face to the hosts; the boundary functions of pc/machine.h act on the core of the machine that
// is running.
#pragma once

#include "pc/virtual/private/inside_only.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/virtual/machine_observer.h"
#include "pc/virtual/machine_types.h"
#include "pc/virtual/pacer.h"
#include "pc/virtual/private/bios_data_area.h"
#include "pc/virtual/private/display_card.h"
#include "pc/virtual/private/idle_polls.h"
#include "pc/virtual/private/speaker.h"
#include "pc/virtual/program_exit.h"
#include "pc/virtual/timeline.h"
#include "pc/virtual/virtual_pc.h"

class MachineCore {
 public:
  MachineCore(const MachineOptions& options, VirtualPc& outside);
  MachineCore(const MachineCore&) = delete;
  MachineCore& operator=(const MachineCore&) = delete;

  // What VirtualPc offers its hosts (pc/virtual/virtual_pc.h says what each does).
  RunResult Run(void (*programEntry)(), MachineHost* host, Pacer* pacer = nullptr);

  // For the host, between syncs.
  void ScheduleKey(uint64_t atUs, KeyStroke key);  // keys of a script, in time order
  void PressKey(KeyStroke key);                     // a key now (from a person)
  void RequestSync(uint64_t atUs);                  // an extra OnSync at that virtual time
  void Stop();                                      // ends the run after this OnSync
  uint64_t NowNs() const { return nowNs_; }
  uint64_t FramePeriodNs() const { return card_.FramePeriodNs(); }
  DisplayState Display() const;
  // The display as the card shows it at a later moment with nothing written meanwhile: after a run,
  // a PC goes on showing the page the program left, its cursor and blinking characters with it.
  DisplayState DisplayAt(uint64_t atNs) const;
  const std::vector<TimelineEvent>& Events() const { return timeline_.Events(); }
  const std::vector<SpeakerChange>& SpeakerChanges() const { return speaker_.Changes(); }
  void ForgetSpeakerChanges() { speaker_.ForgetChanges(); }
  const MachineOptions& Options() const { return options_; }
  const std::string& StandardOutput() const { return standardOutput_; }
  void Observe(MachineObserver* observer) { observer_ = observer; }

  // Direct looks into memory; they cost no time.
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

  // Idle polling: a keyboard poll that found nothing may move the clock on (idle_polls.h).
  void NoteChange() { idle_.NoteChange(); }
  void NoteMemoryChange() { idle_.NoteMemoryChange(); }
  void SkipAheadIfIdle();
  static bool ServiceChangesMemory(uint8_t number, const Registers& r);

  // Keyboard (keyboard_bios.cpp).
  void DeliverKey(KeyStroke key);
  bool StoreKey(uint16_t biosCode);
  bool KeyBufferEmpty() const;
  uint16_t RemoveKey();
  void WaitForKey();

  // Clock and scheduling: whatever falls due (the tick, keys, the host's sync) is run as soon as the
  // clock reaches it.
  void Spend(uint64_t costNs) {
    nowNs_ += costNs;
    if (nowNs_ >= nextDueNs_) RunWhatIsDue();
  }
  void RunWhatIsDue();
  void EndRun();
  [[noreturn]] void LeaveRun(RunResult how);
  void SyncHost();
  void UpdateTickCount();
  void PlanNextDue();
  uint64_t NextTickKeyOrSyncNs() const;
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
  // The 1 MiB image. calloc hands a block this large as fresh zero pages, so what the program never
  // touches costs the host no memory (a board's service runs a machine for every caller).
  struct FreeMemory {
    void operator()(uint8_t* memory) const { std::free(memory); }
  };
  std::unique_ptr<uint8_t[], FreeMemory> memory_;
  uint64_t nowNs_ = 0;
  uint64_t nextDueNs_ = 0;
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
  bool runningWhatIsDue_ = false;
  bool stopRequested_ = false;
  VirtualPc& outside_;  // what the host is handed at each sync
  MachineHost* host_ = nullptr;
  Pacer* pacer_ = nullptr;
  MachineObserver* observer_ = nullptr;

  DisplayCard card_;

  SpeakerChannel speaker_;
  Timeline timeline_;
  std::vector<InterruptHandler> handlers_;
  std::string standardOutput_;
  IdlePolls idle_;
  static constexpr uint64_t FastForwardSyncNs = 250000000;  // unpaced, the host is synced at least this often
};

// The machine the boundary functions of pc/machine.h act on while a run is under way.
MachineCore* ActiveMachine();
