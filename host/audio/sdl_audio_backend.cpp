#include "host/audio/sdl_audio_backend.h"

#include <cstring>
#include <string>

#include "host/sdl/sdl_library.h"

void SdlAudioBackend::Callback(void* self, uint8_t* stream, int length) {
  SdlAudioBackend& backend = *static_cast<SdlAudioBackend*>(self);
  backend.render_(backend.user_, reinterpret_cast<int16_t*>(stream), size_t(length) / sizeof(int16_t));
}

// On one of SDL's own threads: SDL keeps per-thread data (its error texts) that only its own
// threads give back when they end.
int SdlAudioBackend::OpenOnSdlThread(void* self) {
  SdlAudioBackend& backend = *static_cast<SdlAudioBackend*>(self);
  const SdlLibrary& sdl = *backend.sdl_;
  sdl.setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl.setHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "quorvale");
  if (sdl.initSubSystem(SDL_INIT_AUDIO) != 0) {
    sdl.quitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  SDL_AudioSpec wanted, obtained;
  std::memset(&wanted, 0, sizeof wanted);
  wanted.freq = WantedRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = BufferSamples;
  wanted.callback = Callback;
  wanted.userdata = &backend;
  backend.id_ = sdl.openAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (backend.id_ == 0) {
    sdl.quitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  backend.rate_ = obtained.freq;
  return 0;
}

bool SdlAudioBackend::Open(Render render, void* user) {
  std::string error;
  sdl_ = LoadSdl(error);
  if (!sdl_) return false;
  render_ = render;
  user_ = user;
  if (SDL_Thread* thread = sdl_->createThread(OpenOnSdlThread, "quorvale-audio", this))
    sdl_->waitThread(thread, nullptr);
  return id_ != 0;
}

void SdlAudioBackend::Pause(bool paused) {
  if (id_ != 0) sdl_->pauseAudioDevice(id_, paused ? 1 : 0);
}

void SdlAudioBackend::Close() {
  if (id_ == 0) return;
  sdl_->closeAudioDevice(id_);  // waits for the callback to be done
  sdl_->quitSubSystem(SDL_INIT_AUDIO);  // the audio only: a window of the same process stays
  id_ = 0;
}
