// Where the speaker's changes fall on an audio device's clock, for every host that plays them (the
// device's samples on Linux, the audio clock of the page's WebAudio): the first change after a
// silence a fixed latency ahead of what the device is playing, every later one by its virtual
// distance from that, so the edges keep their spacing exactly. After a silence the sound is placed
// anew, so that drift between the device's clock and the machine's never adds up. A change whose
// place the device has already played (the machine catching up after its host stalled) is taken at
// once, and silent: a burst of them leaves nothing, and a sound that began before the device's
// present is not played as a stub of itself.
#pragma once

#include <cstdint>

class SpeakerPlacement {
 public:
  // The device's clock counts ticksPerSecond.
  explicit SpeakerPlacement(uint64_t ticksPerSecond) : ticksPerSecond_(ticksPerSecond) {}

  struct Placed {
    uint64_t at;  // on the device's clock
    bool sounds;  // whether the device is to sound from then on
  };

  // Where a change at atNs goes, the machine being at nowNs and the device at deviceNow; sounds:
  // whether the device would sound after it (a tone too high for the device's rate does not).
  Placed Place(uint64_t atNs, bool sounds, uint64_t nowNs, uint64_t deviceNow);
  // Where the moment atNs falls, with nothing placed anew (to hold a sound until shortly after).
  uint64_t Where(uint64_t atNs, uint64_t deviceNow) const;
  // The device has played nothing for SilenceNs since the last change: it may rest.
  bool DeviceQuiet(uint64_t deviceNow) const;

  static constexpr uint64_t LatencyNs = 50000000;   // ahead of the device's position
  static constexpr uint64_t SilenceNs = 500000000;  // after this much silence the next sound is placed anew

 private:
  // The sound is placed anew after a silence of the device that was one of the machine's too: a
  // host that stalled has a device that played on in silence while the machine's sound went on,
  // and catching up that sound keeps its place.
  bool Silence(uint64_t nowNs, uint64_t deviceNow) const { return DeviceQuiet(deviceNow) && nowNs >= lastChangeNs_ + SilenceNs; }
  uint64_t Ticks(uint64_t ns) const { return ns * ticksPerSecond_ / 1000000000ull; }
  int64_t Unclamped(uint64_t atNs) const;

  uint64_t ticksPerSecond_;
  bool placed_ = false;
  uint64_t placedNs_ = 0, placedTick_ = 0;  // the last placing: a virtual time and its tick
  uint64_t lastTick_ = 0, lastChangeNs_ = 0;
  bool sounding_ = false;  // after the last change
};
