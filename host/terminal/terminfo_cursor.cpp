#include "host/terminal/terminfo_cursor.h"

#include <unistd.h>

// Last: curses.h and term.h define their functions' and capabilities' names (move, columns, ...)
// as macros.
#include <curses.h>
#include <term.h>

CursorAddressing CursorAddressingOf(const char* term) {
  int found = 0;
  // With somewhere to put the outcome, setupterm says nothing itself.
  if (setupterm(term, STDOUT_FILENO, &found) != OK) return found == 1 ? CursorAddressing::Lacks : CursorAddressing::Unknown;
  const char* addressing = tigetstr("cup");
  bool has = addressing != nullptr && addressing != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  return has ? CursorAddressing::Has : CursorAddressing::Lacks;
}
