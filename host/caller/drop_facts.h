// What a board's drop file tells a door of its caller, whichever file it is (DOOR.SYS, DORINFOn.DEF,
// DOOR32.SYS): what the caller's screen goes by and what the door's line in the board's log names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct DropFacts {
  std::string format;                  // "DOOR.SYS", "DORINFO1.DEF", "DOOR32.SYS"
  std::optional<int> node;             // the board's node the caller is on
  std::optional<uint64_t> secondsLeft; // the caller's time left on the board
  bool ansi = true;                    // false: a terminal without ANSI, which gets plain text
  int screenRows = 0;                  // the caller's screen length; 0: not known
  std::string comPort;                 // the serial port a DOS board names ("COM1"), empty for a local one
};

// The longest time left a drop file may give: 99,999 minutes, five digits of DOOR.SYS's line 19.
const long long MaxMinutesLeft = 99999;
