// The speaker's square wave as samples: clicks as long as the program made them, at its pitch.
#include "host/audio/speaker_wave.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/virtual/machine_types.h"

namespace {

const int Rate = 48000;
const uint32_t Divisor500Hz = 1193181 / 500;

struct SoundRun {
  size_t first, length;
};

// Stretches of sound (nonzero samples).
std::vector<SoundRun> SoundRuns(const std::vector<int16_t>& samples) {
  std::vector<SoundRun> runs;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) continue;
    size_t start = i;
    while (i < samples.size() && samples[i] != 0) ++i;
    runs.push_back({start, i - start});
  }
  return runs;
}

TEST(SpeakerWave, ClicksLastAsLongAsTheyWerePlayedAtTheirPitch) {
  SpeakerWave wave(Rate);
  // Five 20 ms clicks at 500 Hz, 50 ms apart, as the status row's reveal plays them.
  for (int i = 0; i < 5; ++i) {
    uint64_t start = 1000 + uint64_t(i) * Rate * 50 / 1000;
    wave.Add({start, Divisor500Hz, true});
    wave.Add({start + Rate * 20 / 1000, Divisor500Hz, false});
  }
  std::vector<int16_t> samples(Rate / 2);
  // Rendered in pieces, as an audio device asks for them.
  for (size_t at = 0; at < samples.size(); at += 512)
    wave.Render(samples.data() + at, std::min<size_t>(512, samples.size() - at));
  std::vector<SoundRun> runs = SoundRuns(samples);
  ASSERT_EQ(runs.size(), 5u);
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].first, 1000 + i * 2400) << "click " << i;
    EXPECT_EQ(runs[i].length, 960u) << "click " << i << ": 20 ms";
    // 500 Hz: 10 periods in 20 ms, so 20 changes of sign.
    int flips = 0;
    for (size_t k = runs[i].first + 1; k < runs[i].first + runs[i].length; ++k)
      if ((samples[k] > 0) != (samples[k - 1] > 0)) ++flips;
    EXPECT_NEAR(flips, 19, 1) << "click " << i;
  }
  EXPECT_FALSE(wave.Audible());
  EXPECT_FALSE(wave.Pending());
}

TEST(SpeakerWave, AChangeThatIsAlreadyDueTakesEffectAtTheNextSample) {
  SpeakerWave wave(Rate);
  std::vector<int16_t> samples(100);
  wave.Render(samples.data(), 50);
  wave.Add({10, Divisor500Hz, true});  // late: its place has been rendered already
  wave.Render(samples.data() + 50, 50);
  EXPECT_EQ(samples[49], 0);
  EXPECT_NE(samples[50], 0);
}

TEST(SpeakerWave, TonesAboveWhatTheRateCarriesAreSilent) {
  SpeakerWave wave(Rate);
  wave.Add({0, 20, true});  // 59.7 kHz
  std::vector<int16_t> samples(100, 1);
  wave.Render(samples.data(), samples.size());
  for (int16_t sample : samples) EXPECT_EQ(sample, 0);
}

}  // namespace
