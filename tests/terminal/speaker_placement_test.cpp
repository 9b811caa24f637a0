// Where the speaker's changes fall on a device's clock: spacing kept from a place ahead of the
// device, placed anew only after a silence of both, and never behind what the device has played
// (where what has passed is let go silent).
#include "host/audio/speaker_placement.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const uint64_t Rate = 48000;  // ticks of the device's clock a second
const uint64_t Ms = 1000000;  // nanoseconds
uint64_t Ticks(uint64_t ns) { return ns * Rate / 1000000000; }
const uint64_t Latency = Ticks(SpeakerPlacement::LatencyNs);

TEST(SpeakerPlacement, ASoundKeepsItsVirtualSpacingFromAPlaceAheadOfTheDevice) {
  SpeakerPlacement placement(Rate);
  // A 20 ms click at 1000 ms, told at the refresh 5 ms later, with the device at sample 40000.
  EXPECT_EQ(placement.Place(1000 * Ms, true, 1005 * Ms, 40000).at, 40000 + Latency - Ticks(5 * Ms));
  EXPECT_EQ(placement.Place(1020 * Ms, false, 1025 * Ms, 41000).at, 40000 + Latency + Ticks(15 * Ms));
  // The next click 50 ms after the first, the device's clock having gone a little faster meanwhile.
  EXPECT_EQ(placement.Place(1050 * Ms, true, 1055 * Ms, 42900).at, 40000 + Latency + Ticks(45 * Ms));
  EXPECT_EQ(placement.Where(1060 * Ms, 43000), 40000 + Latency + Ticks(55 * Ms));
}

TEST(SpeakerPlacement, AfterASilenceTheNextSoundIsPlacedAnew) {
  SpeakerPlacement placement(Rate);
  uint64_t last = placement.Place(1000 * Ms, false, 1000 * Ms, 48000).at;
  EXPECT_FALSE(placement.DeviceQuiet(last + Ticks(SpeakerPlacement::SilenceNs) - 1));
  // Quiet long enough on the device but not in the machine: the sound keeps its place, here one
  // the device has passed already.
  uint64_t device = last + Ticks(SpeakerPlacement::SilenceNs);
  EXPECT_TRUE(placement.DeviceQuiet(device));
  last = placement.Place(1400 * Ms, false, 1400 * Ms, device).at;
  EXPECT_EQ(last, device);
  // Then 600 ms later on both clocks, the device's having gone 10 ms further: a latency ahead of it.
  device = last + Ticks(610 * Ms);
  EXPECT_TRUE(placement.DeviceQuiet(device));
  EXPECT_EQ(placement.Place(2000 * Ms, true, 2000 * Ms, device).at, device + Latency);
}

TEST(SpeakerPlacement, ASoundingSpeakerIsNoSilence) {
  SpeakerPlacement placement(Rate);
  uint64_t on = placement.Place(1000 * Ms, true, 1000 * Ms, 0).at;
  EXPECT_FALSE(placement.DeviceQuiet(on + Ticks(5000 * Ms)));
  uint64_t off = placement.Place(6000 * Ms, false, 6000 * Ms, on + Ticks(5000 * Ms)).at;
  EXPECT_EQ(off, on + Ticks(5000 * Ms));
  EXPECT_TRUE(placement.DeviceQuiet(off + Ticks(SpeakerPlacement::SilenceNs)));
}

// A page whose timers came a second late: the device played on in silence, the machine catches up
// in refreshes that the device's clock does not see pass. Its clicks of the second away are let go,
// the one the device's present cuts into as well, and the sound after lines up with the machine's.
TEST(SpeakerPlacement, AMachineCatchingUpAfterAStallKeepsItsSoundsPlace) {
  SpeakerPlacement placement(Rate);
  uint64_t first = placement.Place(950 * Ms, true, 950 * Ms, Ticks(950 * Ms)).at;  // the clocks agree
  placement.Place(970 * Ms, false, 970 * Ms, Ticks(970 * Ms));
  const uint64_t device = Ticks(2000 * Ms);
  // Virtual time t is placed at t + 50 ms: the 20 ms clicks up to 1940 ms began before the device's
  // present, the last of them ending after it.
  for (uint64_t atMs = 990; atMs <= 1940; atMs += 50) {
    SpeakerPlacement::Placed on = placement.Place(atMs * Ms, true, (atMs + 5) * Ms, device);
    EXPECT_EQ(on.at, device) << atMs;
    EXPECT_FALSE(on.sounds) << atMs;
    SpeakerPlacement::Placed off = placement.Place((atMs + 20) * Ms, false, (atMs + 25) * Ms, device);
    EXPECT_EQ(off.at, std::max(device, first + Ticks((atMs + 20 - 950) * Ms))) << atMs;
  }
  SpeakerPlacement::Placed next = placement.Place(1990 * Ms, true, 1995 * Ms, device);
  EXPECT_EQ(next.at, first + Ticks(1040 * Ms));
  EXPECT_TRUE(next.sounds);
}

TEST(SpeakerPlacement, AChangeNeverGoesBeforeOnePlacedAlready) {
  SpeakerPlacement placement(Rate);
  uint64_t on = placement.Place(1000 * Ms, true, 1000 * Ms, 1000).at;
  // The machine's times come in order but a refresh can be told again with an earlier one.
  EXPECT_EQ(placement.Place(990 * Ms, false, 1000 * Ms, 1000).at, on);
  EXPECT_EQ(placement.Where(900 * Ms, 1000), on);
}

}  // namespace
