// Which sound devices are tried, and in what order: ALSA first where nothing loaded SDL2, SDL2 first
// where the window has it loaded, SDL2 alone for a driver named in SDL_AUDIODRIVER.
#include "host/audio/audio_backend.h"

#include <gtest/gtest.h>

namespace {

using Order = std::vector<AudioBackendKind>;

TEST(AudioBackendOrder, TheTerminalTriesAlsaBeforeSdl) {
  EXPECT_EQ(AudioBackendOrder(false, false), (Order{AudioBackendKind::Alsa, AudioBackendKind::Sdl}));
}

TEST(AudioBackendOrder, TheWindowKeepsToTheSdlItLoaded) {
  EXPECT_EQ(AudioBackendOrder(true, false), (Order{AudioBackendKind::Sdl, AudioBackendKind::Alsa}));
}

TEST(AudioBackendOrder, ADriverNamedForSdlIsSdlsAlone) {
  EXPECT_EQ(AudioBackendOrder(false, true), Order{AudioBackendKind::Sdl});
  EXPECT_EQ(AudioBackendOrder(true, true), Order{AudioBackendKind::Sdl});
}

}  // namespace
