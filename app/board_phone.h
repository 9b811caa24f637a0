// The board's dial-in number as the status row and the info screen show it: exactly 13 characters.
// The build reads this line to put the same number into the info picture.
#pragma once

#define BOARD_PHONE_TEXT "+46-8-5550199"
