// A live host's sound and pacer for tests that play a live run in fast-forward: the speaker's
// changes go nowhere, and the pacer never waits (so nothing ends a wait early either).
#pragma once

#include <cstdint>
#include <vector>

#include "host/live/live_host.h"

class NoSound : public SpeakerSink {
 public:
  void Feed(const std::vector<SpeakerChange>&, uint64_t) override {}
};

class NoPacer : public Pacer {
 public:
  void Start(uint64_t) override {}
  bool Pace(uint64_t) override { return false; }
  void TakeAsNow(uint64_t) override {}
  bool WakesOnInput() const override { return false; }
};
