// The sound device through ALSA's libasound, loaded with dlopen on first need: its "default" PCM,
// which the system's ALSA configuration may route to PulseAudio or PipeWire. A thread of the
// backend's own renders a buffer at a time and writes it, the writes waiting for the device.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/audio/audio_backend.h"

struct AlsaLibrary;
struct _snd_pcm;

class AlsaBackend : public AudioBackend {
 public:
  ~AlsaBackend() override { Close(); }
  bool Open(Render render, void* user) override;
  int SampleRate() const override { return WantedRate; }  // ALSA resamples where the device cannot
  void Pause(bool paused) override;
  void Close() override;

 private:
  void Feed();
  bool Write(const int16_t* samples, size_t count);

  const AlsaLibrary* alsa_ = nullptr;
  _snd_pcm* pcm_ = nullptr;
  Render render_ = nullptr;
  void* user_ = nullptr;
  std::thread feeder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool paused_ = true;    // under mutex_
  bool closing_ = false;  // under mutex_
};
