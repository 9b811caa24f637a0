// The drop file of `quorvale --door --drop FILE`, told apart by its content:
// - DOOR.SYS (GAP's layout; the 31-line form and the 52-line form, whose first 31 lines are the
//   same): line 1 the comm port ("COM1:", "COM0:" for a local caller), 4 the node, 18 the seconds
//   and 19 the minutes left this call, 20 the graphics mode (GR graphics, NG none, 7E 7-bit), 21 the
//   page length (the caller's screen rows);
// - DORINFOn.DEF (RBBS-PC's layout, the n in its name the node): line 4 the comm port ("COM1",
//   "COM0" local), 10 the graphics (0 plain text, 1 ANSI, 2 and 3 AVATAR, which ANSI terminals
//   speak too), 12 the minutes left.
// The other lines (names, phone numbers, passwords among them) are the board's and never read.
#pragma once

#include <string>

#include "host/caller/drop_facts.h"

// False with one line that names the file for a file that cannot be used: unreadable, empty, too
// large, not text, neither format, short, or a number out of its range on a line that is read.
bool ReadDoorDrop(const std::string& path, DropFacts& facts, std::string& error);
