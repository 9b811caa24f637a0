#include "host/audio/speaker_placement.h"

#include <algorithm>
#include <cmath>

uint64_t SpeakerPlacement::Place(uint64_t atNs, bool sounds, uint64_t nowNs, uint64_t deviceNow) {
  if (!placed_ || Silence(nowNs, deviceNow)) {
    placed_ = true;
    placedNs_ = nowNs;
    placedTick_ = deviceNow + Ticks(LatencyNs);
  }
  lastTick_ = Where(atNs, deviceNow);
  lastChangeNs_ = atNs;
  sounding_ = sounds;
  return lastTick_;
}

uint64_t SpeakerPlacement::Where(uint64_t atNs, uint64_t deviceNow) const {
  if (!placed_) return deviceNow;
  int64_t offsetNs = int64_t(atNs) - int64_t(placedNs_);
  int64_t tick = int64_t(placedTick_) + std::llround(double(offsetNs) * double(ticksPerSecond_) / 1e9);
  // Never before what the device plays next, nor before a change already placed.
  return uint64_t(std::max({tick, int64_t(deviceNow), int64_t(lastTick_)}));
}

bool SpeakerPlacement::DeviceQuiet(uint64_t deviceNow) const {
  return !sounding_ && deviceNow >= lastTick_ + Ticks(SilenceNs);
}
