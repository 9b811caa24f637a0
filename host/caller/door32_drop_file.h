// DOOR32.SYS, the drop file a board writes for a door: line 1 the comm type (0 local, 1 serial,
// 2 telnet), line 2 the comm handle (the socket descriptor the door inherits), and where the board
// writes them (most do), line 9 the caller's time left in minutes, 10 the emulation (0 ASCII,
// 1 ANSI, 2 AVATAR, 3 RIP, 4 MaxGraphics: all but 0 speak ANSI) and 11 the node. Lines 3 to 8
// (speed, board, the caller's record, names, security level) are the board's and not read.
#pragma once

#include <string>

#include "host/caller/drop_facts.h"

struct Door32Drop {
  enum CommType { Local = 0, Serial = 1, Telnet = 2 };
  int commType = Local;
  int handle = -1;
  DropFacts facts;
};

// Reads path (its first few KB, and only a regular file: drop_file_lines.h); false with a message
// naming the file and what is wrong with it for a file that is missing, no regular file, short, names
// a comm type other than local or telnet, (telnet) a handle that is not an open socket, or has a
// number out of range on lines 9 to 11.
bool ReadDoor32Drop(const std::string& path, Door32Drop& drop, std::string& error);
