#include "pc/virtual/private/display_timing.h"

#include "pc/virtual/machine_types.h"

namespace {

// The frame and the visible lines are the card's own (machine_types.h); the rest is the raster's.
RasterTiming Timing(Adapter adapter, int totalLines, int retraceFirstLine, int retraceLines, int activePercent) {
  return {FramePeriodNsOf(adapter), totalLines, GeometryOf(adapter).scanLines, retraceFirstLine, retraceLines,
          activePercent};
}

}  // namespace

RasterTiming TimingOf(Adapter adapter) {
  switch (adapter) {
    case Adapter::Vga: return Timing(adapter, 449, 412, 2, 80);   // 31.47 kHz lines, 70.09 Hz
    case Adapter::Ega: return Timing(adapter, 364, 353, 2, 80);   // 21.85 kHz lines, 60.03 Hz
    case Adapter::Cga: return Timing(adapter, 262, 224, 3, 70);   // 15.70 kHz lines, 59.92 Hz
    case Adapter::Mda: return Timing(adapter, 370, 354, 16, 80);  // 18.43 kHz lines, 49.80 Hz
  }
  return TimingOf(Adapter::Vga);
}

uint8_t CrtStatus(Adapter adapter, uint64_t nowNs) {
  RasterTiming timing = TimingOf(adapter);
  uint64_t inFrame = nowNs % timing.framePeriodNs;
  uint64_t lineNs = timing.framePeriodNs / timing.totalLines;
  uint64_t line = inFrame / lineNs;
  uint64_t inLine = inFrame % lineNs;
  uint8_t status = 0;
  bool verticalBlank = line >= uint64_t(timing.visibleLines);
  bool horizontalBlank = inLine * 100 >= lineNs * timing.activePercent;
  if (verticalBlank || horizontalBlank) status |= 0x01;
  if (line >= uint64_t(timing.retraceFirstLine) && line < uint64_t(timing.retraceFirstLine + timing.retraceLines))
    status |= 0x08;
  return status;
}
