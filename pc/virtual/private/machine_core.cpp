#include "pc/virtual/private/machine_core.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pc/virtual/dos_clock.h"
#include "pc/virtual/mul_div.h"
#include "pc/virtual/program_exit.h"
#include "pc/virtual/private/program_image.h"

namespace {

// What each kind of access through the boundary costs in virtual time. A memory access of about a
// microsecond makes the console's calibration count about 55,000 loops a tick, 1,000 a millisecond.
const uint64_t MemoryAccessNs = 1000;
const uint64_t PortAccessNs = 1000;
const uint64_t InterruptNs = 10000;     // a BIOS service: the interrupt and a hundred or so instructions
const uint64_t DosFunctionNs = 40000;   // a DOS function: its dispatcher and the work behind it
const uint64_t BlockStartNs = 1000;
const uint64_t BlockWordNs = 100;
const uint64_t FlagChangeNs = 100;

const uint64_t TickNumerator = 65536ull * 1000000000ull;  // one tick is 65536 counts of the timer's clock
const uint32_t TicksPerDay = 0x1800B0;

// Where the virtual PC puts what has no place of its own in a real one's memory.
const uint16_t BiosSegment = 0xF000;
const uint16_t BiosIretOffset = 0xFF53;
const uint16_t DosSegment = 0x0070;
const uint16_t DosBreakOffset = 0x0100;
const uint16_t HandlerSegment = 0x1000;  // the program's code
const uint16_t TableSegment = 0x2000;    // tables handed to services

MachineCore* activeMachine = nullptr;

uint64_t TickTimeNs(uint64_t tick) { return MulDivUp(tick, TickNumerator, TimerInputHz); }

}  // namespace

MachineCore* ActiveMachine() { return activeMachine; }

MachineCore::MachineCore(const MachineOptions& options, VirtualPc& outside)
    : options_(options),
      memory_(static_cast<uint8_t*>(std::calloc(0x100000, 1))),
      outside_(outside),
      card_(options.adapter) {
  if (!memory_) {
    std::fputs("virtual PC: no memory for the machine's 1 MiB\n", stderr);
    std::abort();
  }
  // Interrupt vectors: the BIOS's iret everywhere, DOS's own break handler, no mouse driver unless
  // one is installed.
  for (int vector = 0; vector < 256; ++vector) {
    uint8_t* entry = &memory_[vector * 4];
    entry[0] = uint8_t(BiosIretOffset);
    entry[1] = uint8_t(BiosIretOffset >> 8);
    entry[2] = uint8_t(BiosSegment);
    entry[3] = uint8_t(BiosSegment >> 8);
  }
  memory_[0x23 * 4 + 0] = uint8_t(DosBreakOffset);
  memory_[0x23 * 4 + 1] = uint8_t(DosBreakOffset >> 8);
  memory_[0x23 * 4 + 2] = uint8_t(DosSegment);
  memory_[0x23 * 4 + 3] = 0;
  std::memset(&memory_[0x33 * 4], 0, 4);
  if (options_.mouseInstalled) {
    memory_[0x33 * 4 + 0] = 0x00;
    memory_[0x33 * 4 + 1] = 0xE0;
    memory_[0x33 * 4 + 2] = 0x00;
    memory_[0x33 * 4 + 3] = 0xC8;
  }

  BiosDataArea area = Bda();
  area.SetWord(bda::KeyBufferHead, bda::KeyBufferStart);
  area.SetWord(bda::KeyBufferTail, bda::KeyBufferStart);
  area.SetWord(0x80, bda::KeyBufferStart);
  area.SetWord(0x82, bda::KeyBufferEnd);
  uint16_t equipment = options_.adapter == Adapter::Mda ? 0x0030 : options_.adapter == Adapter::Cga ? 0x0020 : 0x0000;
  area.SetWord(0x10, uint16_t(equipment | 0x0001));
  if (IsEgaOrVga()) {
    area.SetByte(bda::EgaInfo, 0x60);
    area.SetByte(bda::EgaSwitches, 0x09);
  }

  ticksAtPowerOn_ = FirstTickAtCentiseconds(options_.startCentiseconds);  // DOS's clock shows that time
  area.SetDword(bda::TickCount, ticksAtPowerOn_);

  // The machine comes up at the DOS prompt: the adapter's text mode, the screen in the prompt's colour.
  SetVideoMode(options_.adapter == Adapter::Mda ? 7 : 3);
  timeline_ = Timeline();
  timeline_.SetRecording(options_.recordTimeline);
  speaker_.KeepChanges(options_.recordSpeaker);
  uint16_t segment = TextSegment();
  for (int cell = 0; cell < 80 * 25; ++cell) *At(segment, uint16_t(cell * 2 + 1)) = options_.startAttribute;

  nextTickNs_ = TickTimeNs(1);
  nextFrameNs_ = FramePeriodNs();
  if (options_.stopAtUs) RequestSync(*options_.stopAtUs);
  PlanNextDue();
}

// ---- running -------------------------------------------------------------------------------------

RunResult MachineCore::Run(void (*programEntry)(), MachineHost* host, Pacer* pacer) {
  host_ = host;
  pacer_ = pacer;
  stopRequested_ = false;
  runningWhatIsDue_ = false;
  activeMachine = this;
  RestoreProgramImage();
  if (pacer_) pacer_->Start(nowNs_);
  struct Entry {
    MachineCore* machine;
    void (*programEntry)();
  } entry{this, programEntry};
  RunResult result = RunUntilProgramLeaves(
      [](void* context) {
        Entry* entry = static_cast<Entry*>(context);
        entry->programEntry();
        entry->machine->EndProcess(0);  // returning from a .COM's entry ends it with code 0
      },
      &entry);
  EndRun();
  return result;
}

// What a run leaves behind is put right before the program is left: in a browser the program's
// stack is let go rather than unwound, and nothing after LeaveProgram runs there.
void MachineCore::EndRun() {
  runningWhatIsDue_ = false;
  if (activeMachine == this) activeMachine = nullptr;
  host_ = nullptr;
  pacer_ = nullptr;
}

void MachineCore::LeaveRun(RunResult how) {
  EndRun();
  LeaveProgram(how);
}

void MachineCore::ScheduleKey(uint64_t atUs, KeyStroke key) {
  scheduledKeys_.push_back({NsOfUs(atUs), key});
  PlanNextDue();
}

void MachineCore::PressKey(KeyStroke key) {
  pressedKeys_.push_back(key);
  nextDueNs_ = nowNs_;
}

void MachineCore::RequestSync(uint64_t atUs) {
  uint64_t atNs = NsOfUs(atUs);
  requestedSyncs_.insert(std::upper_bound(requestedSyncs_.begin(), requestedSyncs_.end(), atNs), atNs);
  PlanNextDue();
}

void MachineCore::Stop() { stopRequested_ = true; }

// The next tick, scheduled key or requested sync.
uint64_t MachineCore::NextTickKeyOrSyncNs() const {
  uint64_t next = nextTickNs_;
  if (nextScheduledKey_ < scheduledKeys_.size()) next = std::min(next, scheduledKeys_[nextScheduledKey_].atNs);
  if (!requestedSyncs_.empty()) next = std::min(next, requestedSyncs_.front());
  return next;
}

void MachineCore::PlanNextDue() {
  nextDueNs_ = pressedKeys_.empty() ? std::min(NextTickKeyOrSyncNs(), nextFrameNs_) : nowNs_;
}

void MachineCore::UpdateTickCount() {
  uint64_t ticks = MulDiv(nowNs_, TimerInputHz, TickNumerator);
  if (ticks == ticksCounted_) return;
  BiosDataArea area = Bda();
  uint32_t count = area.Ticks();
  for (; ticksCounted_ < ticks; ++ticksCounted_) {
    if (++count >= TicksPerDay) {
      count = 0;
      area.SetByte(bda::MidnightFlag, 1);
    }
  }
  area.SetDword(bda::TickCount, count);
  nextTickNs_ = TickTimeNs(ticks + 1);
}

// Everything that falls due at or before the present: the timer tick, keys, the host's sync.
void MachineCore::RunWhatIsDue() {
  if (runningWhatIsDue_) return;
  runningWhatIsDue_ = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{runningWhatIsDue_};

  if (nowNs_ >= nextTickNs_) UpdateTickCount();
  if (interruptsEnabled_) {
    while (nextScheduledKey_ < scheduledKeys_.size() && scheduledKeys_[nextScheduledKey_].atNs <= nowNs_)
      DeliverKey(scheduledKeys_[nextScheduledKey_++].key);
    std::vector<KeyStroke> pressed;
    pressed.swap(pressedKeys_);
    for (KeyStroke key : pressed) DeliverKey(key);
  }
  bool frameDue = nowNs_ >= nextFrameNs_;
  bool syncDue = !requestedSyncs_.empty() && requestedSyncs_.front() <= nowNs_;
  if (frameDue || syncDue) {
    while (!requestedSyncs_.empty() && requestedSyncs_.front() <= nowNs_) requestedSyncs_.erase(requestedSyncs_.begin());
    if (frameDue) nextFrameNs_ = (nowNs_ / FramePeriodNs() + 1) * FramePeriodNs();
    SyncHost();
  }
  PlanNextDue();
}

// The host takes its input and is shown the machine as it stands; the pacer then holds the clock
// to the host's. The run ends here when the host stopped it or the stop time has come.
void MachineCore::SyncHost() {
  idle_.HostSynced(nowNs_);
  if (host_) host_->OnSync(outside_);
  if (pacer_) pacer_->Pace(nowNs_);
  if (options_.stopAtUs && nowNs_ >= NsOfUs(*options_.stopAtUs)) stopRequested_ = true;
  if (stopRequested_) {
    PlanNextDue();
    LeaveRun(RunResult{false, 0});
  }
}

// A keyboard poll found no key (keyboard_bios.cpp): the host may be owed its sync, and when the
// passes to come would all be this one, the clock moves on to the next moment anything can change.
void MachineCore::SkipAheadIfIdle() {
  uint64_t longestAheadNs = pacer_ ? pacer_->LongestAheadNs() : FastForwardSyncNs;
  IdlePolls::Verdict verdict = idle_.EmptyPollSeen(&memory_[0x400], Display(), nowNs_, longestAheadNs, options_.skipIdlePolls);
  if (verdict.syncHost) {
    if (pacer_) pacer_->Pace(nowNs_);  // before the host is shown anything
    requestedSyncs_.insert(requestedSyncs_.begin(), nowNs_);
    nextDueNs_ = nowNs_;
    RunWhatIsDue();
  }
  if (!verdict.idle) return;

  if (observer_) observer_->OnIdlePollSkipped();
  nowNs_ = idle_.NextWake({nowNs_, NextTickKeyOrSyncNs(), !pressedKeys_.empty(), FramePeriodNs(), nextFrameNs_});
  nextFrameNs_ = (nowNs_ / FramePeriodNs() + 1) * FramePeriodNs();
  RunWhatIsDue();
}

// Services that may change memory beyond the BIOS data area (which is compared as a whole), or
// what the host sees.
bool MachineCore::ServiceChangesMemory(uint8_t number, const Registers& r) {
  uint8_t function = HighByte(r.ax);
  switch (number) {
    case 0x10:  // video BIOS: the cursor's shape and place, reads and queries touch the data area at most
      switch (function) {
        case 0x01: case 0x02: case 0x03: case 0x08: case 0x0F: case 0x12: case 0x1A: case 0x1C: return false;
        default: return true;
      }
    case 0x16: return false;  // keyboard BIOS: the ring lives in the data area
    case 0x21: return function != 0x2C && function != 0x35;  // DOS: all but the time and a vector read
    default: return true;     // the mouse driver, the program's own handlers
  }
}

// ---- the boundary ---------------------------------------------------------------------------------

uint8_t MachineCore::MemoryByte(uint16_t segment, uint16_t offset) const { return *At(segment, offset); }
uint16_t MachineCore::MemoryWord(uint16_t segment, uint16_t offset) const {
  return uint16_t(*At(segment, offset) | (*At(segment, uint16_t(offset + 1)) << 8));
}
void MachineCore::SetMemoryByte(uint16_t segment, uint16_t offset, uint8_t value) { *At(segment, offset) = value; }

uint8_t MachineCore::PeekByte(uint16_t segment, uint16_t offset) {
  Spend(MemoryAccessNs);
  return *At(segment, offset);
}

uint16_t MachineCore::PeekWord(uint16_t segment, uint16_t offset) {
  Spend(MemoryAccessNs);
  return MemoryWord(segment, offset);
}

void MachineCore::PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  Spend(MemoryAccessNs);
  WriteMemory(segment, offset, value);
}

void MachineCore::PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  Spend(MemoryAccessNs);
  WriteMemory(segment, offset, uint8_t(value));
  WriteMemory(segment, uint16_t(offset + 1), uint8_t(value >> 8));
}

void MachineCore::FillWords(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
  Spend(BlockStartNs + BlockWordNs * count);
  for (uint16_t i = 0; i < count; ++i) {
    WriteMemory(segment, uint16_t(offset + 2 * i), uint8_t(value));
    WriteMemory(segment, uint16_t(offset + 2 * i + 1), uint8_t(value >> 8));
  }
}

void MachineCore::CopyWords(uint16_t targetSegment, uint16_t targetOffset, uint16_t sourceSegment,
                          uint16_t sourceOffset, uint16_t count) {
  Spend(BlockStartNs + BlockWordNs * count);
  std::vector<uint8_t> block(size_t(count) * 2);
  for (size_t i = 0; i < block.size(); ++i) block[i] = *At(sourceSegment, uint16_t(sourceOffset + i));
  for (size_t i = 0; i < block.size(); ++i) WriteMemory(targetSegment, uint16_t(targetOffset + i), block[i]);
}

uint8_t MachineCore::PortIn(uint16_t port) {
  Spend(PortAccessNs);
  if (port == 0x61 || port == 0x3DA || port == 0x3BA) NoteChange();  // they move between ticks
  switch (port) {
    case 0x61: return speaker_.ReadGate(nowNs_);
    case 0x3DA: return options_.adapter == Adapter::Mda ? 0xFF : card_.Status(nowNs_);
    case 0x3BA: return options_.adapter == Adapter::Mda ? card_.Status(nowNs_) : 0xFF;
    default: return 0xFF;  // nothing answers
  }
}

void MachineCore::PortOut(uint16_t port, uint8_t value) {
  Spend(PortAccessNs);
  NoteChange();
  if (observer_) observer_->OnPortWrite(nowNs_, port, value);
  switch (port) {
    case 0x42: speaker_.WriteCounter(value, nowNs_, timeline_); break;
    case 0x43: speaker_.WriteControl(value, nowNs_); break;
    case 0x61: speaker_.WriteGate(value, nowNs_, timeline_); break;
    default: break;  // a port no device of this machine decodes
  }
}

void MachineCore::DisableInterrupts() {
  Spend(FlagChangeNs);
  interruptsEnabled_ = false;
}

void MachineCore::EnableInterrupts() {
  interruptsEnabled_ = true;
  nextDueNs_ = nowNs_;  // what arrived meanwhile is taken now
  Spend(FlagChangeNs);
}

void MachineCore::CallInterrupt(uint8_t number, Registers& registers) {
  Spend(InterruptNs);
  if (observer_) observer_->OnInterrupt(nowNs_, number, registers);
  if (ServiceChangesMemory(number, registers)) NoteMemoryChange();
  switch (number) {
    case 0x10: VideoBios(registers); break;     // video BIOS
    case 0x16: KeyboardBios(registers); break;  // keyboard BIOS
    case 0x21:                                  // DOS
      Spend(DosFunctionNs - InterruptNs);
      DosServices(registers);
      break;
    case 0x33: MouseDriver(registers); break;   // mouse driver, where one is installed
    default: RunInterruptVector(number); break;
  }
}

// An interrupt through its vector: a handler of the program's, or the BIOS's bare iret.
void MachineCore::RunInterruptVector(uint8_t number) {
  uint16_t offset = MemoryWord(0, uint16_t(number * 4));
  uint16_t segment = MemoryWord(0, uint16_t(number * 4 + 2));
  if (segment != HandlerSegment || offset < 0x100 || (offset - 0x100) % 16 != 0) return;
  size_t index = (offset - 0x100) / 16;
  if (index >= handlers_.size()) return;
  bool wereEnabled = interruptsEnabled_;
  interruptsEnabled_ = false;
  handlers_[index]();
  interruptsEnabled_ = wereEnabled;
}

FarPointer MachineCore::HandlerAddress(InterruptHandler handler) {
  auto found = std::find(handlers_.begin(), handlers_.end(), handler);
  size_t index = size_t(found - handlers_.begin());
  if (found == handlers_.end()) handlers_.push_back(handler);
  return FarPointer{HandlerSegment, uint16_t(0x100 + 16 * index)};
}

FarPointer MachineCore::TableAddress(const void* table, uint16_t length) {
  std::memcpy(At(TableSegment, 0), table, length);
  return FarPointer{TableSegment, 0};
}

void MachineCore::EndProcess(uint8_t exitCode) {
  timeline_.Record(nowNs_, TimelineEvent::Kind::Exit, exitCode);
  LeaveRun(RunResult{true, exitCode});
}
