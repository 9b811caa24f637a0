// A sound device that plays 16-bit mono samples as it asks for them, through ALSA's libasound or
// through SDL2, each loaded with dlopen. A device opens paused; while it plays it calls the render
// function on a thread of its own, never while paused, and not any more once Close has returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class AudioBackend {
 public:
  using Render = void (*)(void* user, int16_t* samples, size_t count);

  virtual ~AudioBackend() = default;
  // False when there is no library or no device. Called with the signals from outside masked: the
  // device's threads keep that mask.
  virtual bool Open(Render render, void* user) = 0;
  virtual int SampleRate() const = 0;
  virtual void Pause(bool paused) = 0;
  // Waits for the render function to be done.
  virtual void Close() = 0;

  static constexpr int WantedRate = 48000;
  static constexpr int BufferSamples = 1024;  // 21 ms: well inside the latency, with a frame to spare
};

enum class AudioBackendKind { Alsa, Sdl };

// Which devices to try, in order. ALSA alone costs a few hundred kilobytes, SDL2 the fifty libraries
// it links; where SDL2 is loaded anyway (the window) its sound comes for nothing, and a driver named
// in SDL_AUDIODRIVER is SDL's. ALSA reaches a PulseAudio or PipeWire server through its own plugin
// where the system's ALSA configuration says so; where it does not, SDL2 is tried after it.
std::vector<AudioBackendKind> AudioBackendOrder(bool sdlLoaded, bool sdlDriverNamed);

std::unique_ptr<AudioBackend> MakeAudioBackend(AudioBackendKind kind);
