// Timer channel 2 and the speaker gate at port 61h. The square wave's state is computed from the
// clock that is passed in; every change of what the speaker plays is kept, with its virtual time,
// for the recorders and the live audio to render alike.
#pragma once

#include "pc/virtual/private/inside_only.h"

#include <cstdint>
#include <vector>

#include "pc/virtual/machine_types.h"
#include "pc/virtual/timeline.h"

class SpeakerChannel {
 public:
  void WriteControl(uint8_t value, uint64_t nowNs);             // port 43h
  void WriteCounter(uint8_t value, uint64_t nowNs, Timeline& timeline);  // port 42h
  void WriteGate(uint8_t value, uint64_t nowNs, Timeline& timeline);     // port 61h
  uint8_t ReadGate(uint64_t nowNs) const;                               // port 61h

  bool Audible() const { return (gate_ & 3) == 3; }
  uint32_t Divisor() const { return divisor_ == 0 ? 65536 : divisor_; }
  const std::vector<SpeakerChange>& Changes() const { return changes_; }
  void ForgetChanges() { changes_.clear(); }
  void KeepChanges(bool on) { keepChanges_ = on; }

 private:
  void RecordChange(uint64_t nowNs);

  uint8_t gate_ = 0;
  uint32_t divisor_ = 0;
  uint8_t accessMode_ = 3;     // 1 low byte, 2 high byte, 3 low then high
  bool expectHighByte_ = false;
  uint8_t pendingLow_ = 0;
  uint64_t loadedAtNs_ = 0;
  std::vector<SpeakerChange> changes_;
  bool keepChanges_ = true;
};
