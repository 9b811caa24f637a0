// The advertisement's title screen as the graphics tests and benchmarks draw it: a run on the
// virtual PC in fast-forward at a fixed time of day, the display held at the first refresh after the
// reveal and at each of the next changes of the status row, each with the virtual time it stood at
// (for the capture tool's PNG of the same moment).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/virtual/machine_types.h"

// A display copied out of the machine, its page and character set with it.
struct HeldDisplay {
  uint64_t atUs = 0;
  std::vector<uint8_t> page, glyphs;
  DisplayState Display() const;

 private:
  friend HeldDisplay Hold(const DisplayState& display, uint64_t atUs);
  DisplayState state_;
};
HeldDisplay Hold(const DisplayState& display, uint64_t atUs);

// The capture tool's --time for the same run.
constexpr const char* TitleRunTime = "21:00:00.00";
constexpr uint64_t TitleShownUs = 4500000;  // the reveal is over

struct TitleRun {
  HeldDisplay title;
  std::vector<HeldDisplay> statusChanges;  // the displays at the next changes of the status row
};
TitleRun RunTitle(int statusChanges, Adapter adapter = Adapter::Vga);
