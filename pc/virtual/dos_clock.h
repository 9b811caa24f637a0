// DOS's time of day as a function of the BIOS tick count, and back.
//
// DOS's clock takes a tick for 65536 counts of a 1193180 Hz timer and rounds the hundredths down
// (measured on DOSBox's DOS at every 97th tick count of a day, and at every one near midnight).
// The virtual DOS answers function 2Ch with exactly this, and a host that starts the machine at a
// time of day starts it at the tick count that the inverse gives, so that both machines, started at
// the same tick count, draw the same numbers from the clock.
#pragma once

#include <cstdint>

constexpr uint32_t DosClockHz = 1193180;
constexpr uint32_t BiosTicksPerDay = 0x1800B0;  // the BIOS wraps its count at midnight here
constexpr uint32_t CentisecondsPerDay = 8640000;

// Hundredths of a second since midnight at a tick count.
constexpr uint32_t DosCentisecondsAtTick(uint32_t ticks) {
  return uint32_t(uint64_t(ticks) * 6553600 / DosClockHz);
}

// The first tick count whose time of day is the given one or later (after the day's last tick: 0,
// the next midnight). For every time that DosCentisecondsAtTick can give, it gives the tick back.
constexpr uint32_t FirstTickAtCentiseconds(uint32_t centiseconds) {
  uint32_t ticks = uint32_t((uint64_t(centiseconds % CentisecondsPerDay) * DosClockHz + 6553599) / 6553600);
  return ticks % BiosTicksPerDay;
}
