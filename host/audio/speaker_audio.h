// The speaker through the host's audio device (SDL2, no window), placed by the machine's virtual
// time: the first change after a silence is placed a fixed latency ahead of what the device is
// playing, and every later one by its virtual distance from that, so the edges keep their spacing
// to the sample. SDL2 is loaded when the sound starts, on a helper thread; with no SDL2 or no
// device the speaker is silent and nothing is said.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "host/audio/speaker_wave.h"
#include "pc/virtual/speaker.h"

class SpeakerAudio {
 public:
  SpeakerAudio() = default;
  SpeakerAudio(const SpeakerAudio&) = delete;
  SpeakerAudio& operator=(const SpeakerAudio&) = delete;
  ~SpeakerAudio() { Stop(); }

  void Start();
  // The speaker's changes so far (the machine's whole list) and the virtual time now; the new ones
  // are queued for the device. Before the device is open they are let go.
  void Feed(const std::vector<SpeakerChannel::Change>& changes, uint64_t nowNs);
  void Stop();
  bool Playing() const { return ready_; }

  static constexpr uint64_t LatencyNs = 50000000;   // ahead of the device's position
  static constexpr uint64_t SilenceNs = 500000000;  // after this much silence the next sound is placed anew

 private:
  static void Callback(void* self, uint8_t* stream, int length);
  void Open();
  void OpenDevice();

  std::mutex mutex_;
  std::optional<SpeakerWave> wave_;  // under mutex_
  std::atomic<bool> ready_{false};
  std::thread opener_;
  uint32_t device_ = 0;
  void* library_ = nullptr;
  size_t next_ = 0;
  bool placed_ = false;
  bool resting_ = false;  // the device paused through a silence
  uint64_t placedNs_ = 0, placedSample_ = 0, lastQueued_ = 0;
};
