// A caller's terminal for the tests: what the caller's screen sends, read back as the page it shows,
// in the capture tool's --text form (characters as UTF-8, attributes as the card's bytes), so that
// it compares with the capture tool's page cell for cell. A bulletin board's terminal takes code page
// 437's bytes: they are made Unicode before libvterm reads them (it knows only UTF-8), and bold makes
// a foreground bright, as on such terminals. CTerm's own strings (a font upload, a font selection,
// ANSI music) are taken out and kept, for the tests to look at.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "page_cells.h"
#include "virtual_terminal.h"

class CallerTerminalModel {
 public:
  enum class Bytes { Cp437, Utf8 };
  CallerTerminalModel(int columns, int rows, Bytes bytes);

  void Write(std::string_view bytes);
  // The rows shown, from the top, in the capture tool's --text form without its header.
  Page Shown(int rows) const;
  const VirtualTerminal& Terminal() const { return terminal_; }

  std::vector<std::string> fontUploads, fontSelections, music;

 private:
  void Take(std::string_view bytes);
  size_t TakeEscape(std::string_view bytes);  // the bytes it took; 0 when they are not all here yet

  VirtualTerminal terminal_;
  Bytes bytes_;
  std::string held_;  // the start of an escape that has not ended yet
};
