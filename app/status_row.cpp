#include "app/status_row.h"

#include "app/board_phone.h"
#include "console/console.h"
#include "toolkit/toolkit.h"

constexpr CountedText BoardPhone = TextOf(BOARD_PHONE_TEXT);
static_assert(sizeof(BOARD_PHONE_TEXT) - 1 == 13, "the board's number is shown in 13 columns");

// Columns 1-3, 4-11 quorvale, 12-16, 17-29 the number, 30-34, 35-43, 44-48, 49-60, 61-65, 66-77, 78-79.
constexpr CountedText StatusLineText =
    TextOf(" ( quorvale ) ( " BOARD_PHONE_TEXT " ) ( plimt whq ) ( morbanta whq ) ( halcyrex whq )");
static_assert(sizeof(" ( quorvale ) ( " BOARD_PHONE_TEXT " ) ( plimt whq ) ( morbanta whq ) ( halcyrex whq )") - 1 == 79,
              "79 characters end in column 79 and never scroll the page");

constexpr PlacedText StatusSeparators[StatusSeparatorCount] = {
    {2, TextOf("(")},    {13, TextOf(") (")}, {31, TextOf(") (")},
    {45, TextOf(") (")}, {62, TextOf(") (")}, {79, TextOf(")")},
};

void PaintStatusRow(uint8_t colour) {
  SetTextColour(colour);
  PlaceCursor(1, StatusRow);
  WriteText(StatusLineText);  // leaves the cursor in column 80
  for (uint8_t i = 0; i < StatusSeparatorCount; ++i)
    PutText(StatusSeparators[i].column, StatusRow, 7, StatusSeparators[i].text);
}
