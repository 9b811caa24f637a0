// The speaker: timer channel 2 as a square wave, through the gate and data bits of port 61h.
#include "console/console.h"

namespace {
const uint32_t TimerInputHz = 1193181;
}

void ToneOn(uint16_t hertz) {
  if (hertz < 19) return;  // the divisor would not fit the counter
  uint8_t gate = PortIn(0x61);
  if ((gate & 3) == 0) {
    PortOut(0x61, (uint8_t)(gate | 3));
    PortOut(0x43, 0xB6);  // channel 2, low byte then high byte, square wave
  }
  uint16_t divisor = (uint16_t)(TimerInputHz / hertz);
  PortOut(0x42, LowByte(divisor));
  PortOut(0x42, HighByte(divisor));
}

void ToneOff() { PortOut(0x61, (uint8_t)(PortIn(0x61) & 0xFC)); }
