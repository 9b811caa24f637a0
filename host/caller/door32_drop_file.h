// DOOR32.SYS, the drop file a board writes for a door: line 1 the comm type (0 local, 1 serial,
// 2 telnet), line 2 the comm handle (the socket descriptor the door inherits); the lines after
// them (speed, board, caller, time left, emulation, node) are the board's and not read here.
#pragma once

#include <string>

struct Door32Drop {
  enum CommType { Local = 0, Serial = 1, Telnet = 2 };
  int commType = Local;
  int handle = -1;
};

// Reads path (its first few KB, and only a regular file: drop_file_lines.h); false with a message
// naming the file and what is wrong with it for a file that is missing, no regular file, short,
// names a comm type other than local or telnet, or (telnet) a handle that is not an open socket.
bool ReadDoor32Drop(const std::string& path, Door32Drop& drop, std::string& error);
