// The sound device through SDL2's audio subsystem (no window): SDL's callback renders the samples.
#pragma once

#include <SDL.h>

#include "host/audio/audio_backend.h"

struct SdlLibrary;

class SdlAudioBackend : public AudioBackend {
 public:
  ~SdlAudioBackend() override { Close(); }
  bool Open(Render render, void* user) override;
  int SampleRate() const override { return rate_; }
  void Pause(bool paused) override;
  void Close() override;

 private:
  static int OpenOnSdlThread(void* self);
  static void Callback(void* self, uint8_t* stream, int length);

  const SdlLibrary* sdl_ = nullptr;
  Render render_ = nullptr;
  void* user_ = nullptr;
  SDL_AudioDeviceID id_ = 0;
  int rate_ = WantedRate;
};
