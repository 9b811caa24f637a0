// Each adapter's raster timing: the refresh that front ends are offered frames at, and the status
// port's blanking and retrace bits, computed from the clock that is passed in.
#pragma once

#include "pc/virtual/private/inside_only.h"

#include <cstdint>

enum class Adapter;

struct RasterTiming {
  uint64_t framePeriodNs;
  int totalLines;      // per frame, blanking included
  int visibleLines;
  int retraceFirstLine;  // vertical retrace: these lines of the frame
  int retraceLines;
  int activePercent;   // of each line: the visible part, the rest is horizontal blanking
};

RasterTiming TimingOf(Adapter adapter);

// The CRT status register (3DAh colour, 3BAh monochrome): bit 0 display disabled (blanking),
// bit 3 vertical retrace.
uint8_t CrtStatus(Adapter adapter, uint64_t nowNs);
