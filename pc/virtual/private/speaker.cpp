#include "pc/virtual/private/speaker.h"

#include "pc/virtual/mul_div.h"

void SpeakerChannel::WriteControl(uint8_t value, uint64_t) {
  if ((value >> 6) != 2) return;  // channels 0 and 1 drive the clock and refresh, not the speaker
  uint8_t access = (value >> 4) & 3;
  if (access == 0) return;  // a counter latch: nothing the speaker hears
  accessMode_ = access;
  expectHighByte_ = false;
}

void SpeakerChannel::WriteCounter(uint8_t value, uint64_t nowNs, Timeline& timeline) {
  uint32_t divisor = divisor_;
  if (accessMode_ == 1) {
    divisor = value;
  } else if (accessMode_ == 2) {
    divisor = uint32_t(value) << 8;
  } else if (!expectHighByte_) {
    pendingLow_ = value;
    expectHighByte_ = true;
    return;
  } else {
    divisor = pendingLow_ | (uint32_t(value) << 8);
    expectHighByte_ = false;
  }
  divisor_ = divisor;
  loadedAtNs_ = nowNs;
  uint32_t effective = Divisor();
  timeline.Record(nowNs, TimelineEvent::Kind::Tone, (TimerInputHz + effective / 2) / effective);
  RecordChange(nowNs);
}

void SpeakerChannel::WriteGate(uint8_t value, uint64_t nowNs, Timeline& timeline) {
  bool wasAudible = Audible();
  if ((value & 1) && !(gate_ & 1)) loadedAtNs_ = nowNs;  // the gate going high restarts the count
  gate_ = value & 0x0F;
  if (Audible() != wasAudible) {
    timeline.Record(nowNs, Audible() ? TimelineEvent::Kind::SpeakerOn : TimelineEvent::Kind::SpeakerOff, 0);
    RecordChange(nowNs);
  }
}

uint8_t SpeakerChannel::ReadGate(uint64_t nowNs) const {
  uint8_t value = gate_ & 0x0F;
  if ((nowNs / 15085) & 1) value |= 0x10;  // memory refresh toggles every 15 us
  if (gate_ & 1) {
    uint64_t inputTicks = MulDiv(nowNs - loadedAtNs_, TimerInputHz, 1000000000ull);
    uint64_t halfPeriod = Divisor() / 2 ? Divisor() / 2 : 1;
    if (((inputTicks / halfPeriod) & 1) == 0) value |= 0x20;  // channel 2 output, high first
  }
  return value;
}

void SpeakerChannel::RecordChange(uint64_t nowNs) {
  if (keepChanges_) changes_.push_back({nowNs, Divisor(), Audible()});
}
