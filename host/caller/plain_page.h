// The page for a caller whose terminal has no ANSI (a drop file's NG, 7E, graphics 0, emulation 0):
// no escape sequence at all, since such a terminal shows one as garbage, so the page cannot be
// updated in place. It is written whole as lines of text in code page 437's shapes drawn from plain
// ASCII (terminal_charset.h), each ending in CR LF: whenever what stands above the last row (the
// status row on the title) changed and then stood still for a moment, which gives the title, the
// info screen and the title again, and not every flash of the status row; and once at the end, the
// last page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/virtual/machine_types.h"

class PlainPage {
 public:
  // How long the page above its last row must stand still before it is written.
  static constexpr uint64_t SettleNs = 500000000;

  // What to send at this frame: the whole page, or nothing.
  std::string Frame(const DisplayState& display, uint64_t nowNs);
  // The page as it stands, whatever was written before.
  std::string LastPage(const DisplayState& display);

  // The page's rows as plain text, trailing blanks left out, from the first row with something on it
  // to the last; each row ends in CR LF; empty for a blank page.
  static std::string Text(const DisplayState& display);

 private:
  std::vector<std::string> AboveLastRow(const DisplayState& display) const;

  std::vector<std::string> seen_;     // the rows above the last as they stand
  uint64_t seenSinceNs_ = 0;          // since when
  std::vector<std::string> written_;  // as they stood when the page was last written
  bool wroteAny_ = false;
};
