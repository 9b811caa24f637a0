// The speaker through the host's audio device, placed by the machine's virtual time: the first
// change after a silence is placed a fixed latency ahead of what the device is playing, and every
// later one by its virtual distance from that, so the edges keep their spacing to the sample. The
// device (ALSA's, or SDL2's where SDL2 is loaded for the window) is opened when the sound starts, on
// a helper thread; with no audio library or no device the speaker is silent and nothing is said.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "host/audio/speaker_wave.h"
#include "pc/virtual/machine_types.h"

class SpeakerAudio {
 public:
  SpeakerAudio();
  SpeakerAudio(const SpeakerAudio&) = delete;
  SpeakerAudio& operator=(const SpeakerAudio&) = delete;
  ~SpeakerAudio() { Stop(); }

  void Start();
  // The speaker's changes since the last call and the virtual time now; they are queued for the
  // device (the caller then lets the machine forget them). Before the device is open they are let go.
  void Feed(const std::vector<SpeakerChange>& changes, uint64_t nowNs);
  // Closes the device. A device still being opened after a while (a sound server that does not
  // answer) is left to its helper thread, which closes it if it ever opens: the end never hangs.
  void Stop();
  bool Playing() const;

  static constexpr uint64_t LatencyNs = 50000000;   // ahead of the device's position
  static constexpr uint64_t SilenceNs = 500000000;  // after this much silence the next sound is placed anew

  struct Device;  // what the helper thread, the device's callback and the front end share

 private:
  std::shared_ptr<Device> device_;
  std::thread opener_;
  bool placed_ = false;
  bool resting_ = false;  // the device paused through a silence
  uint64_t placedNs_ = 0, placedSample_ = 0, lastQueued_ = 0;
};
