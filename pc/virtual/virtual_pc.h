// The virtual PC as its hosts see it: a real-mode PC with the BIOS and DOS services the program
// calls, a display adapter, the timer's speaker channel and the keyboard, all on one virtual clock.
//
// Time passes only when the program touches the machine: every access through the boundary costs a
// fixed small amount of virtual time, as instructions cost cycles on a real CPU, so busy loops make
// time pass. Devices are computed from that clock; nothing inside reads a clock of the host's. A
// live host passes a pacer that holds the virtual clock to its own; without one the machine runs in
// fast-forward. The machine's parts live in pc/virtual/private/, out of the hosts' reach.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/virtual/machine_observer.h"
#include "pc/virtual/machine_types.h"
#include "pc/virtual/pacer.h"
#include "pc/virtual/program_exit.h"
#include "pc/virtual/timeline.h"

struct MachineBoard;

// The host's side of a run: called at every display refresh and at the times it asked for.
class MachineHost {
 public:
  virtual ~MachineHost() = default;
  virtual void OnSync(class VirtualPc& machine) = 0;
  // The pacer's wait ended early on the person's input: the host takes it (keys, a stop) without
  // being shown anything, since the machine's time has not come yet on the outside clock.
  virtual void OnInputDuringWait(class VirtualPc&) {}
};

class VirtualPc {
 public:
  explicit VirtualPc(const MachineOptions& options);
  ~VirtualPc();
  VirtualPc(const VirtualPc&) = delete;
  VirtualPc& operator=(const VirtualPc&) = delete;

  // Runs the program on this machine until it ends, the host stops it or the stop time of the
  // options comes, paced by pacer (none: fast-forward). Every run starts with the program's own
  // values as a freshly loaded image holds them.
  RunResult Run(void (*programEntry)(), MachineHost* host, Pacer* pacer = nullptr);

  // For the host, between syncs.
  void ScheduleKey(uint64_t atUs, KeyStroke key);  // keys of a script, in time order
  void PressKey(KeyStroke key);                     // a key now (from a person), at KeyMomentUs
  // The moment a key pressed now reaches the keyboard: the next whole microsecond, as a script's key
  // at that moment would.
  uint64_t KeyMomentUs() const;
  // Whether a key waits for the program: in the keyboard BIOS's buffer, or pressed and not there yet.
  bool KeyWaiting() const;
  void RequestSync(uint64_t atUs);                  // an extra OnSync at that virtual time
  void Stop();                                      // ends the run after this OnSync
  uint64_t NowUs() const { return NowNs() / 1000; }
  uint64_t NowNs() const;
  uint64_t FramePeriodNs() const;
  DisplayState Display() const;
  // The display as the card shows it at a later moment with nothing written meanwhile: after a run,
  // a PC goes on showing the page the program left, its cursor and blinking characters with it.
  DisplayState DisplayAt(uint64_t atNs) const;
  const std::vector<TimelineEvent>& Events() const;
  // What the speaker played since the host last let the changes go.
  const std::vector<SpeakerChange>& SpeakerChanges() const;
  void ForgetSpeakerChanges();
  const MachineOptions& Options() const;
  const std::string& StandardOutput() const;
  // A test's observer of what the machine does (nullptr: none).
  void Observe(MachineObserver* observer);

  // Direct looks into memory, for front ends and tests; they cost no time.
  uint8_t MemoryByte(uint16_t segment, uint16_t offset) const;
  uint16_t MemoryWord(uint16_t segment, uint16_t offset) const;
  void SetMemoryByte(uint16_t segment, uint16_t offset, uint8_t value);

 private:
  std::unique_ptr<MachineBoard> board_;
};
