// The status cycle: one pair of random draws a clock tick flashes a slogan or a fact into a slot of
// the status row, until a key. `i` shows the info screen and comes back through the title screen.
#include "app/advertisement.h"
#include "app/board_phone.h"
#include "app/status_cycle.h"
#include "app/status_row.h"
#include "app/title_screen.h"
#include "console/console.h"
#include "images/screen_tables.h"
#include "images/unpack_screen_image.h"
#include "toolkit/toolkit.h"

const uint8_t InfoKey = 105;  // lower-case i

PROGRAM_STATE uint8_t CycleKey = 0;  // the key that ended the last cycle

// By a draw of RandomBelow(4): the colour that later slot texts are written in; 0 keeps the last.
constexpr uint8_t ColourDrawTable[4] = {0, 15, 9, 1};

// By a draw of RandomBelow(31): each slot's fact and slogan once; 0 and 11-30 write nothing.
constexpr PlacedText SlotDrawTable[31] = {
    {0, {}},
    {66, TextOf("halcyrex whq")},
    {66, TextOf("hit 'i' now!")},
    {49, TextOf("morbanta whq")},
    {49, TextOf("ascii orgasm")},
    {35, TextOf("plimt whq")},
    {35, TextOf("ld = free")},
    {17, TextOf(BOARD_PHONE_TEXT)},
    {17, TextOf("stoned sysops")},
    {4, TextOf("quorvale")},
    {4, TextOf("call now")},
};

namespace {

// Within one tick the clock reads the same, so every pass of that tick draws the same pair.
void RunOnePass() {
  SeedFromClock();
  uint8_t colour = ColourDrawTable[RandomBelow(4)];
  if (colour != 0) SetTextColour(colour);
  const PlacedText& slot = SlotDrawTable[RandomBelow(31)];
  if (slot.column == 0) return;
  PlaceCursor(slot.column, StatusRow);
  WriteText(slot.text);
}

}  // namespace

void ShowInfoScreen() {
  ClearScreen();
  SetTallMode();
  HideCursor();
  UnpackScreenImage(InfoImage, ColourTextMemory, InfoImageLength);
  ReadKeyCode();  // any key closes it
  SetNormalMode();
  ShowTitleScreen();
}

void RunStatusCycle() {
  for (;;) {
    do {
      RunOnePass();
    } while (!KeyWaiting());
    CycleKey = ReadKeyCode();
    if (CycleKey != InfoKey) return;
    ShowInfoScreen();  // then a new cycle on the fresh title screen
  }
}
