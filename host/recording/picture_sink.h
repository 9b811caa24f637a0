// A recording of the picture: told the display at its start, at each refresh of the card after
// that, and when it ends. Times are virtual, from the recording's start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/virtual/machine_types.h"
#include "pc/virtual/machine_types.h"

struct RecordingEnd {
  uint64_t atNs;                                        // from the recording's start
  uint64_t fromNs;                                      // the start, in the run's virtual time
  const std::vector<SpeakerChange>* speaker;  // the run's speaker, for a recording with sound
};

class PictureSink {
 public:
  virtual ~PictureSink() = default;
  virtual void Begin(const DisplayState& display) = 0;
  // refreshes: how many of the card's frames have passed since the last call (1 but for a long
  // stretch without a sync; 0 for the page the program left at its end); each shows this display.
  virtual void Refresh(const DisplayState& display, uint64_t atNs, int refreshes) = 0;
  // The last display given is shown until end.atNs. False, with error, when the file could not be
  // made.
  virtual bool End(const RecordingEnd& end, std::string& error) = 0;
};
