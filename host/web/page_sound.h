// The speaker's changes to the page's WebAudio: each placed on the page's audio clock here, by the
// same rule as the audio device's on Linux (host/audio/speaker_placement.h); the page only schedules
// them at the times it is given.
#pragma once

#include "host/audio/speaker_placement.h"
#include "host/live/live_host.h"

class PageSound : public SpeakerSink {
 public:
  void Feed(const std::vector<SpeakerChange>& changes, uint64_t nowNs) override;

 private:
  SpeakerPlacement placement_{1000000};  // the audio clock in microseconds
  bool audible_ = false;
};
