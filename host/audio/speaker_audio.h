// The speaker through the host's audio device, each change placed to the sample by the machine's
// virtual time (speaker_placement.h). The device (ALSA's, or SDL2's where SDL2 is loaded for the
// window) is opened when the sound starts, on a helper thread; with no audio library or no device
// the speaker is silent and nothing is said.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "host/audio/speaker_placement.h"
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

  struct Device;  // what the helper thread, the device's callback and the front end share

 private:
  std::shared_ptr<Device> device_;
  std::thread opener_;
  std::optional<SpeakerPlacement> placement_;  // in the device's samples, once it is open
  bool resting_ = false;  // the device paused through a silence
};
