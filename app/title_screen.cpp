// The title screen: the picture in the program's own character set, the headline in two steps and
// the status row pushing in from the left with a click at every step.
#include "app/advertisement.h"
#include "app/status_row.h"
#include "app/title_screen.h"
#include "app/video_calls.h"
#include "console/console.h"
#include "images/screen_tables.h"
#include "images/unpack_screen_image.h"
#include "toolkit/toolkit.h"

constexpr CountedText TitleHeadline1 = TextOf("while lamers found their way to the internet,");
constexpr CountedText TitleHeadline2 = TextOf("    legends found a board better then sex    ");

void RevealLine(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background, CountedText text) {
  uint8_t length = text.length > 80 ? 80 : text.length;
  uint8_t attribute = MakeAttribute(foreground, background);
  if (length == 0) return;
  for (uint8_t first = length; first >= 1; --first) {
    PutText(column, row, attribute, PartOf(text, first, (uint8_t)(length - first + 1)));
    ToneOn(500);
    WaitMs(20);
    ToneOff();
    WaitMs(30);
  }
}

void ShowTitleScreen() {
  ClearScreen();
  SelectDisplayPage();
  LoadScreenFont();
  HideCursor();
  UnpackScreenImage(TitleImage, ColourTextMemory, TitleImageLength);
  PutTextCentred(1, 7, 0, TitleHeadline1);
  RevealLine(1, StatusRow, 8, 0, StatusLineText);
  PutTextCentred(1, 7, 0, TitleHeadline2);
  PaintStatusRow(15);
}
