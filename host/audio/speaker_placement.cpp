#include "host/audio/speaker_placement.h"

#include <algorithm>
#include <cmath>

SpeakerPlacement::Placed SpeakerPlacement::Place(uint64_t atNs, bool sounds, uint64_t nowNs, uint64_t deviceNow) {
  if (!placed_ || Silence(nowNs, deviceNow)) {
    placed_ = true;
    placedNs_ = nowNs;
    placedTick_ = deviceNow + Ticks(LatencyNs);
  }
  bool passed = Unclamped(atNs) < int64_t(deviceNow);
  lastTick_ = Where(atNs, deviceNow);
  lastChangeNs_ = atNs;
  sounding_ = sounds && !passed;
  return {lastTick_, sounding_};
}

int64_t SpeakerPlacement::Unclamped(uint64_t atNs) const {
  int64_t offsetNs = int64_t(atNs) - int64_t(placedNs_);
  return int64_t(placedTick_) + std::llround(double(offsetNs) * double(ticksPerSecond_) / 1e9);
}

uint64_t SpeakerPlacement::Where(uint64_t atNs, uint64_t deviceNow) const {
  if (!placed_) return deviceNow;
  // Never before what the device plays next, nor before a change already placed.
  return uint64_t(std::max({Unclamped(atNs), int64_t(deviceNow), int64_t(lastTick_)}));
}

bool SpeakerPlacement::DeviceQuiet(uint64_t deviceNow) const {
  return !sounding_ && deviceNow >= lastTick_ + Ticks(SilenceNs);
}
