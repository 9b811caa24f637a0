// The exit: rows 24 to 1 wiped from the bottom up, the standard text mode back, the credits and the
// status row in the standard character set, the cursor shown.
#include "app/advertisement.h"
#include "app/status_row.h"
#include "app/video_calls.h"
#include "console/console.h"
#include "toolkit/toolkit.h"

constexpr CountedText CreditsText = TextOf("%% coded by ombrastelle/halcyrex.");

PROGRAM_STATE uint16_t WipeStep = 0;

void RunExitSequence() {
  for (WipeStep = 1; WipeStep <= 24; ++WipeStep) {
    ScrollRegion(0, 1, StatusRow, 80, (uint8_t)(StatusRow - WipeStep));  // blanks row 25 - step only
    WaitMs(75);
  }
  ResetVideoMode();
  SetTextColour(7);
  PlaceCursor(1, 2);
  WriteText(CreditsText);
  PaintStatusRow(10);
  ShowCursor();
}
