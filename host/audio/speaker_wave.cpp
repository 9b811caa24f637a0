#include "host/audio/speaker_wave.h"

#include <cstring>

#include "pc/virtual/machine_types.h"

double SpeakerWave::Hertz(uint32_t divisor) { return double(TimerInputHz) / double(divisor == 0 ? 65536 : divisor); }

void SpeakerWave::Apply(const Edge& edge) {
  bool wasAudible = audible_;
  audible_ = Sounds(edge);
  step_ = Hertz(edge.divisor) / rate_;
  if (audible_ && !wasAudible) phase_ = 0;
}

void SpeakerWave::Render(int16_t* samples, size_t count) {
  if (!audible_ && (edges_.empty() || edges_.front().atSample >= position_ + count)) {
    std::memset(samples, 0, count * sizeof *samples);  // silence, and nothing changes in it
    position_ += count;
    return;
  }
  for (size_t i = 0; i < count; ++i, ++position_) {
    while (!edges_.empty() && edges_.front().atSample <= position_) {
      Apply(edges_.front());
      edges_.pop_front();
    }
    if (!audible_) {
      samples[i] = 0;
      continue;
    }
    samples[i] = phase_ < 0.5 ? amplitude_ : int16_t(-amplitude_);
    phase_ += step_;
    if (phase_ >= 1.0) phase_ -= 1.0;
  }
}
