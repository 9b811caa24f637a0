// Clicks of the PC speaker, as a recording of the sound holds them (DOSBox's, or what quorvale's own
// audio device played) and as the virtual PC's timeline gives them: when each starts, how long it
// sounds, its pitch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/virtual/timeline.h"

struct SpeakerClick {
  double startMs, lengthMs, hertz;
};

// From a WAV file of 16-bit PCM (DOSBox's recording): a click is a run of the square wave's edges
// no more than 3 ms apart; it lasts from its first edge to half a period past its last. Empty, with
// error set, when the file is no such recording.
std::vector<SpeakerClick> ClicksInRecording(const std::string& wavFile, std::string& error);

// The same from the samples themselves (one channel at rate samples a second).
std::vector<SpeakerClick> ClicksInSamples(const std::vector<int16_t>& samples, int rate);

// From the virtual PC's timeline: each speaker on to its off, at the tone last set.
std::vector<SpeakerClick> ClicksOnTimeline(const std::vector<TimelineEvent>& events);

// Count, length, spacing and pitch of a run of clicks, as one line.
std::string DescribeClicks(const std::vector<SpeakerClick>& clicks);
