#include "pc/virtual/private/machine_core.h"

#include <algorithm>
#include <cstring>

#include "pc/virtual/dos_clock.h"
#include "pc/virtual/machine_observer.h"
#include "pc/virtual/mul_div.h"
#include "pc/virtual/pacer.h"
#include "pc/virtual/private/interrupt_service.h"
#include "pc/virtual/private/program_image.h"
#include "pc/virtual/virtual_pc.h"

namespace {

// What each other kind of access through the boundary costs in virtual time.
const uint64_t PortAccessNs = 1000;
const uint64_t InterruptNs = 10000;  // a BIOS service: the interrupt and a hundred or so instructions
const uint64_t BlockStartNs = 1000;
const uint64_t BlockWordNs = 100;
const uint64_t FlagChangeNs = 100;

const uint64_t TickNumerator = 65536ull * 1000000000ull;  // one tick is 65536 counts of the timer's clock
const uint32_t TicksPerDay = 0x1800B0;

// Where the virtual PC puts what has no place of its own in a real one's memory.
const FarPointer BiosIret = {0xF000, 0xFF53};
const uint16_t HandlerSegment = 0x1000;  // the program's code
const uint16_t TableSegment = 0x2000;    // tables handed to services

uint64_t TickTimeNs(uint64_t tick) { return MulDivUp(tick, TickNumerator, TimerInputHz); }

}  // namespace

MachineCore::MachineCore(const MachineOptions& options, DisplayCard& card, SpeakerChannel& speaker, VirtualPc& face)
    : options_(options), card_(card), framePeriodNs_(card.FramePeriodNs()), speaker_(speaker), face_(face) {
  // Every vector at the BIOS's iret until a service or the program sets its own.
  for (int vector = 0; vector < 256; ++vector) memory_.SetVector(uint8_t(vector), BiosIret);
  // DOS's clock shows the options' time of day.
  memory_.BiosData().SetDword(BiosDataOffset::TickCount, FirstTickAtCentiseconds(options_.startCentiseconds));
  timeline_.SetRecording(options_.recordTimeline);
  speaker_.KeepChanges(options_.recordSpeaker);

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
  active_ = this;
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
  if (active_ == this) active_ = nullptr;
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

// A person's key reaches the keyboard at the next whole microsecond, the moment a script would give
// it (KeyMomentUs): so the run with it is the one a script with that key at that moment gives.
void MachineCore::PressKey(KeyStroke key) {
  pressedKeys_.push_back({NsOfUs(KeyMomentUs()), key});
  PlanNextDue();
}

void MachineCore::RequestSync(uint64_t atUs) {
  uint64_t atNs = NsOfUs(atUs);
  requestedSyncs_.insert(std::upper_bound(requestedSyncs_.begin(), requestedSyncs_.end(), atNs), atNs);
  PlanNextDue();
}

// The next tick, scheduled key or requested sync.
uint64_t MachineCore::NextTickKeyOrSyncNs() const {
  uint64_t next = nextTickNs_;
  if (nextScheduledKey_ < scheduledKeys_.size()) next = std::min(next, scheduledKeys_[nextScheduledKey_].atNs);
  if (!pressedKeys_.empty()) next = std::min(next, pressedKeys_.front().atNs);
  if (!requestedSyncs_.empty()) next = std::min(next, requestedSyncs_.front());
  return next;
}

void MachineCore::PlanNextDue() {
  nextDueNs_ = std::min(NextTickKeyOrSyncNs(), nextFrameNs_);
}

void MachineCore::UpdateTickCount() {
  uint64_t ticks = MulDiv(nowNs_, TimerInputHz, TickNumerator);
  if (ticks == ticksCounted_) return;
  BiosDataArea area = memory_.BiosData();
  uint32_t count = area.Ticks();
  for (; ticksCounted_ < ticks; ++ticksCounted_) {
    if (++count >= TicksPerDay) {
      count = 0;
      area.SetByte(BiosDataOffset::MidnightFlag, 1);
    }
  }
  area.SetDword(BiosDataOffset::TickCount, count);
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
    size_t due = 0;
    while (due < pressedKeys_.size() && pressedKeys_[due].atNs <= nowNs_) ++due;
    std::vector<ScheduledKey> pressed(pressedKeys_.begin(), pressedKeys_.begin() + long(due));
    pressedKeys_.erase(pressedKeys_.begin(), pressedKeys_.begin() + long(due));
    for (const ScheduledKey& key : pressed) DeliverKey(key.key);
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
  if (host_) host_->OnSync(face_);
  PaceToHost();
  if (options_.stopAtUs && nowNs_ >= NsOfUs(*options_.stopAtUs)) stopRequested_ = true;
  if (stopRequested_) {
    PlanNextDue();
    LeaveRun(RunResult{false, 0});
  }
}

// The pacer holds the clock to the host's. A wait the person's input ends early lets the host take
// that input at once: a key (or the end of the run, or a front end that must now be woken on time)
// is seen at once, the host's present taken to be the machine's time; anything else leaves the
// clock as it was and the wait goes on, so that no stream of such input runs the program faster
// than the host's clock.
void MachineCore::PaceToHost() {
  if (!pacer_) return;
  while (pacer_->Pace(nowNs_)) {
    size_t keysBefore = pressedKeys_.size();
    if (host_) host_->OnInputDuringWait(face_);
    if (stopRequested_ || pressedKeys_.size() != keysBefore || !pacer_->WakesOnInput()) {
      pacer_->TakeAsNow(nowNs_);
      return;
    }
  }
}

// The keyboard interrupt, where a keyboard BIOS takes it.
void MachineCore::DeliverKey(KeyStroke key) {
  if (keyboard_) keyboard_->KeyArrived(key);
}

// ---- the services' side -------------------------------------------------------------------------

// A keyboard poll found no key: the host may be owed its sync, and when the passes to come would all
// be this one, the clock moves on to the next moment anything can change.
void MachineCore::KeyPollFoundNothing() {
  uint64_t longestAheadNs = pacer_ ? pacer_->LongestAheadNs() : FastForwardSyncNs;
  IdlePolls::Verdict verdict = idle_.EmptyPollSeen(memory_.ByteAt(0x40, 0), Display(), nowNs_, longestAheadNs,
                                                   options_.skipIdlePolls);
  if (verdict.syncHost) {
    PaceToHost();  // before the host is shown anything
    requestedSyncs_.insert(requestedSyncs_.begin(), nowNs_);
    nextDueNs_ = nowNs_;
    RunWhatIsDue();
  }
  if (!verdict.idle) return;

  if (observer_) observer_->OnIdlePollSkipped();
  nowNs_ = idle_.NextWake({nowNs_, NextTickKeyOrSyncNs(), FramePeriodNs(), nextFrameNs_});
  nextFrameNs_ = (nowNs_ / FramePeriodNs() + 1) * FramePeriodNs();
  RunWhatIsDue();
}

// With no host to bring keys and no scripted or pressed key left, no key can come: the machine stops.
void MachineCore::HaltForKey() {
  if (!host_ && nextScheduledKey_ >= scheduledKeys_.size() && pressedKeys_.empty()) {
    stopRequested_ = true;
    nextDueNs_ = nowNs_;
    requestedSyncs_.insert(requestedSyncs_.begin(), nowNs_);
  }
  if (nextDueNs_ > nowNs_) nowNs_ = nextDueNs_;
  RunWhatIsDue();
}

// A handler of the program's runs with interrupts off, as the CPU enters it.
void MachineCore::RunVector(uint8_t number) {
  FarPointer vector = memory_.Vector(number);
  if (vector.segment != HandlerSegment || vector.offset < 0x100 || (vector.offset - 0x100) % 16 != 0) return;
  size_t index = (vector.offset - 0x100) / 16;
  if (index >= handlers_.size()) return;
  bool wereEnabled = interruptsEnabled_;
  interruptsEnabled_ = false;
  handlers_[index]();
  interruptsEnabled_ = wereEnabled;
}

bool MachineCore::CallService(uint8_t vector, Registers& registers) {
  InterruptService* service = services_[vector];
  return service && service->Serve(registers);
}

uint8_t MachineCore::PortValue(uint16_t port) const {
  switch (port) {
    case 0x61: return speaker_.ReadGate(nowNs_);
    case 0x3DA: return options_.adapter == Adapter::Mda ? 0xFF : card_.Status(nowNs_);
    case 0x3BA: return options_.adapter == Adapter::Mda ? card_.Status(nowNs_) : 0xFF;
    default: return 0xFF;  // nothing answers
  }
}

// ---- the boundary ---------------------------------------------------------------------------------

uint16_t MachineCore::PeekWord(uint16_t segment, uint16_t offset) {
  AdvanceClock(MemoryAccessNs);
  return memory_.Word(segment, offset);
}

void MachineCore::PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  AdvanceClock(MemoryAccessNs);
  WriteMemory(segment, offset, value);
}

void MachineCore::PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  AdvanceClock(MemoryAccessNs);
  WriteMemory(segment, offset, uint8_t(value));
  WriteMemory(segment, uint16_t(offset + 1), uint8_t(value >> 8));
}

void MachineCore::FillWords(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
  AdvanceClock(BlockStartNs + BlockWordNs * count);
  for (uint16_t i = 0; i < count; ++i) {
    WriteMemory(segment, uint16_t(offset + 2 * i), uint8_t(value));
    WriteMemory(segment, uint16_t(offset + 2 * i + 1), uint8_t(value >> 8));
  }
}

void MachineCore::CopyWords(uint16_t targetSegment, uint16_t targetOffset, uint16_t sourceSegment,
                            uint16_t sourceOffset, uint16_t count) {
  AdvanceClock(BlockStartNs + BlockWordNs * count);
  std::vector<uint8_t> block(size_t(count) * 2);
  for (size_t i = 0; i < block.size(); ++i) block[i] = memory_.Byte(sourceSegment, uint16_t(sourceOffset + i));
  for (size_t i = 0; i < block.size(); ++i) WriteMemory(targetSegment, uint16_t(targetOffset + i), block[i]);
}

uint8_t MachineCore::PortIn(uint16_t port) {
  AdvanceClock(PortAccessNs);
  if (port == 0x61 || port == 0x3DA || port == 0x3BA) NoteChange();  // they move between ticks
  return PortValue(port);
}

void MachineCore::PortOut(uint16_t port, uint8_t value) {
  AdvanceClock(PortAccessNs);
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
  AdvanceClock(FlagChangeNs);
  interruptsEnabled_ = false;
}

void MachineCore::EnableInterrupts() {
  interruptsEnabled_ = true;
  nextDueNs_ = nowNs_;  // what arrived meanwhile is taken now
  AdvanceClock(FlagChangeNs);
}

// The service at the vector, else whatever the vector points at. What a call may change decides
// whether idle polling takes the pass since the last empty poll for one that changed nothing.
void MachineCore::CallInterrupt(uint8_t number, Registers& registers) {
  AdvanceClock(InterruptNs);
  if (observer_) observer_->OnInterrupt(nowNs_, number, registers);
  InterruptService* service = services_[number];
  if (!service) {
    NoteMemoryChange();  // a handler of the program's may change anything
    RunVector(number);
    return;
  }
  if (service->MayChangeMemory(registers)) NoteMemoryChange();
  service->Serve(registers);  // a function it lacks returns as from an iret
}

FarPointer MachineCore::HandlerAddress(InterruptHandler handler) {
  auto found = std::find(handlers_.begin(), handlers_.end(), handler);
  size_t index = size_t(found - handlers_.begin());
  if (found == handlers_.end()) handlers_.push_back(handler);
  return FarPointer{HandlerSegment, uint16_t(0x100 + 16 * index)};
}

FarPointer MachineCore::TableAddress(const void* table, uint16_t length) {
  std::memcpy(memory_.ByteAt(TableSegment, 0), table, length);
  return FarPointer{TableSegment, 0};
}

void MachineCore::EndProcess(uint8_t exitCode) {
  timeline_.Record(nowNs_, TimelineEvent::Kind::Exit, exitCode);
  LeaveRun(RunResult{true, exitCode});
}
