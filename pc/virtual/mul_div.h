// a * b / c with the product in 128 bits. A virtual time of a long run times a clock's rate passes
// 64 bits within hours (the timer's 1193182 Hz at 4 h 17 min of nanoseconds, a WAV's 48 kHz at 4
// days), and a machine left to show the advertisement runs for days.
#pragma once

#include <cstdint>

constexpr uint64_t MulDiv(uint64_t a, uint64_t b, uint64_t c) {
  return uint64_t((unsigned __int128)a * b / c);
}

// The same, rounded up.
constexpr uint64_t MulDivUp(uint64_t a, uint64_t b, uint64_t c) {
  return uint64_t(((unsigned __int128)a * b + c - 1) / c);
}

// Microseconds as nanoseconds, held at the end of time rather than wrapped past it.
constexpr uint64_t NsOfUs(uint64_t us) { return us > UINT64_MAX / 1000 ? UINT64_MAX : us * 1000; }
