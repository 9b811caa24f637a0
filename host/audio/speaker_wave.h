// The PC speaker's sound as samples: what the speaker plays changes at given sample positions, a
// square wave of the timer's input clock divided by the divisor while it is audible, silence while
// it is not. Changes are placed to the sample, so a 20 ms click lasts 20 ms of samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

class SpeakerWave {
 public:
  struct Edge {
    uint64_t atSample;
    uint32_t divisor;
    bool audible;
  };

  explicit SpeakerWave(int sampleRate, int16_t amplitude = 6000) : rate_(sampleRate), amplitude_(amplitude) {}

  // Changes come in order of their positions; one placed before the current position takes effect
  // at the next sample rendered.
  void Add(const Edge& edge) { edges_.push_back(edge); }
  void Render(int16_t* samples, size_t count);

  int SampleRate() const { return rate_; }
  uint64_t Position() const { return position_; }  // of the next sample to render
  bool Audible() const { return audible_; }
  bool Pending() const { return !edges_.empty(); }
  // Whether the speaker sounds after the change: a tone above half the sample rate cannot be
  // rendered (the ear would not hear it either).
  bool Sounds(const Edge& edge) const { return edge.audible && Hertz(edge.divisor) < rate_ / 2.0; }

 private:
  static double Hertz(uint32_t divisor);
  void Apply(const Edge& edge);

  int rate_;
  int16_t amplitude_;
  std::deque<Edge> edges_;
  uint64_t position_ = 0;
  bool audible_ = false;
  double step_ = 0;   // of the wave's period, per sample
  double phase_ = 0;  // 0 to 1: high for the first half
};
