// Millisecond waits as busy loops, counted against the BIOS timer tick once at start-up.
#include "console/console.h"
#include "console/console_internal.h"

namespace {

const uint16_t BiosDataSegment = 0x40;
const uint16_t TickByte = 0x6C;
// The BIOS's model byte, in ROM: a byte that never changes.
const uint16_t BiosRomSegment = 0xF000;
const uint16_t ModelByte = 0xFFFE;

// The one spin loop, for the count and for the wait: passes until loops are done or the byte at
// segment:offset is no longer value. The calibration watches the tick byte; a wait watches a byte
// that never changes, so that one pass of a wait is one pass of the count on any CPU and with any
// compiler setting. noipa: the same machine code for both callers, never inlined or specialised.
[[gnu::noipa]] uint32_t SpinWhileUnchanged(uint16_t segment, uint16_t offset, uint8_t value, uint32_t loops) {
  uint32_t done = 0;
  while (done < loops && PeekByte(segment, offset) == value) ++done;
  return done;
}

}  // namespace

void CalibrateDelay() {
  uint8_t previous = PeekByte(BiosDataSegment, TickByte);
  SpinWhileUnchanged(BiosDataSegment, TickByte, previous, 0xFFFFFFFF);  // to the very start of a tick
  uint8_t tick = PeekByte(BiosDataSegment, TickByte);
  uint32_t loops = SpinWhileUnchanged(BiosDataSegment, TickByte, tick, 0xFFFFFFFF);
  uint32_t perMs = (loops + 27) / 55;  // a tick is very nearly 55 ms
  LoopsPerMs = perMs > 0xFFFF ? 0xFFFF : (uint16_t)perMs;
}

void WaitMs(uint16_t milliseconds) {
  uint8_t unchanging = PeekByte(BiosRomSegment, ModelByte);
  SpinWhileUnchanged(BiosRomSegment, ModelByte, unchanging, (uint32_t)milliseconds * LoopsPerMs);
}
