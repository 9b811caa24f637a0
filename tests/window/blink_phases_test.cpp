// The window keeps a last page going on the card's phases alone, waking where NextBlinkChangeNs
// says: every wake must fall on a change of a phase, and no change may come before it.
#include <gtest/gtest.h>

#include "pc/virtual/machine_types.h"

namespace {

TEST(BlinkPhases, EachWakeFallsOnTheNextChangeAndNoneComesBefore) {
  for (Adapter adapter : {Adapter::Vga, Adapter::Ega, Adapter::Cga, Adapter::Mda}) {
    SCOPED_TRACE(int(adapter));
    const uint64_t period = FramePeriodNsOf(adapter);
    uint64_t atNs = 12345;  // inside the first frame
    int blinkChanges = 0;
    for (int wake = 0; wake < 64; ++wake) {
      uint64_t nextNs = NextBlinkChangeNs(atNs, period);
      ASSERT_GT(nextNs, atNs);
      ASSERT_LE(nextNs - atNs, 8 * period) << "a cursor phase is 8 frames";
      BlinkPhases now = BlinkPhasesAt(atNs, period), before = BlinkPhasesAt(nextNs - 1, period),
                  after = BlinkPhasesAt(nextNs, period);
      EXPECT_EQ(before.cursorOn, now.cursorOn) << "wake " << wake;
      EXPECT_EQ(before.blinkVisible, now.blinkVisible) << "wake " << wake;
      EXPECT_NE(after.cursorOn, before.cursorOn) << "wake " << wake;
      blinkChanges += after.blinkVisible != before.blinkVisible;
      atNs = nextNs + uint64_t(wake) * period / 64;  // a wait ends a little late, by up to a frame
    }
    EXPECT_EQ(blinkChanges, 32) << "the blink's phase lasts two of the cursor's";
  }
}

}  // namespace
