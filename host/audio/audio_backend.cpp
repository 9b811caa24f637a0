#include "host/audio/audio_backend.h"

#include "host/audio/alsa_backend.h"
#include "host/audio/sdl_audio_backend.h"

std::vector<AudioBackendKind> AudioBackendOrder(bool sdlLoaded, bool sdlDriverNamed) {
  if (sdlDriverNamed) return {AudioBackendKind::Sdl};
  if (sdlLoaded) return {AudioBackendKind::Sdl, AudioBackendKind::Alsa};
  return {AudioBackendKind::Alsa, AudioBackendKind::Sdl};
}

std::unique_ptr<AudioBackend> MakeAudioBackend(AudioBackendKind kind) {
  if (kind == AudioBackendKind::Alsa) return std::make_unique<AlsaBackend>();
  return std::make_unique<SdlAudioBackend>();
}
