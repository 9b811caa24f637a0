// The exit: rows 24 to 1 wiped from the bottom up, the standard text mode back, the credits and the
// status row in the standard character set, the cursor shown.
#include "app/advertisement.h"
#include "app/status_row.h"
#include "app/video_calls.h"
#include "console/console.h"
#include "toolkit/toolkit.h"

constexpr CountedText CreditsText = TextOf("%% coded by ombrastelle/halcyrex.");

PROGRAM_STATE uint16_t WipeStep = 0;

// Each step of the wipe hands the toolkit's region scroll a block from row 25 to row 25 - step: its
// last row lies above its first, so there are no rows to move. The toolkit takes a buffer from the
// program's heap for every move, an empty one too, and this program has no heap: so each call
// records error 9 (which nobody reads), moves nothing, and blanks the characters of the block's last
// row. The wipe thus blanks rows 24 to 1 from the bottom up, with every attribute and the status row
// left as they were.
void RunExitSequence() {
  for (WipeStep = 1; WipeStep <= 24; ++WipeStep) {
    ScrollRegion(0, 1, StatusRow, 80, (uint8_t)(StatusRow - WipeStep));
    WaitMs(75);
  }
  ResetVideoMode();
  SetTextColour(7);
  PlaceCursor(1, 2);
  WriteText(CreditsText);
  PaintStatusRow(10);
  ShowCursor();
}
