#include "console/console.h"

void SeedFromClock() {
  Registers registers = {};
  registers.ax = 0x2C00;  // DOS time of day: CH hour, CL minute, DH second, DL hundredths
  CallInterrupt(0x21, registers);
  RandomSeed = ((uint32_t)registers.dx << 16) | registers.cx;
}

uint16_t RandomBelow(uint16_t limit) {
  RandomSeed = RandomSeed * 134775813u + 1u;
  return (uint16_t)(((uint64_t)RandomSeed * limit) >> 32);
}
