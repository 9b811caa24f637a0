// Millisecond waits as busy loops, counted against the BIOS timer tick once at start-up.
#include "console/console.h"
#include "console/console_internal.h"

namespace {

const uint16_t BiosDataSegment = 0x40;
const uint16_t TickByte = 0x6C;

// The loop that is counted and the loop that waits are the same: one look at the tick byte.
void SpinLoops(uint16_t loops) {
  for (; loops > 0; --loops) (void)PeekByte(BiosDataSegment, TickByte);
}

}  // namespace

void CalibrateDelay() {
  uint8_t previous = PeekByte(BiosDataSegment, TickByte);
  uint8_t tick;
  do {
    tick = PeekByte(BiosDataSegment, TickByte);  // to the very start of a tick
  } while (tick == previous);
  uint32_t loops = 0;
  while (PeekByte(BiosDataSegment, TickByte) == tick) ++loops;
  uint32_t perMs = (loops + 27) / 55;  // a tick is very nearly 55 ms
  LoopsPerMs = perMs > 0xFFFF ? 0xFFFF : (uint16_t)perMs;
}

void WaitMs(uint16_t milliseconds) {
  for (; milliseconds > 0; --milliseconds) SpinLoops(LoopsPerMs);
}
