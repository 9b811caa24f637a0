#include "host/caller/caller_terminal.h"

#include <algorithm>
#include <cctype>

const char CharsetNameList[] = "cp437|utf8|ascii";

namespace {

const int BoardColumns = 80, BoardRows = 25;

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The terminal types bulletin boards' own terminals give.
bool BbsTerminalType(const std::string& type) {
  static const char* const Types[] = {"ansi", "ansi-bbs", "ansi.sys", "pcansi", "syncterm", "cterm", "netrunner", "mtelnet"};
  std::string name = Lower(type);
  return std::any_of(std::begin(Types), std::end(Types), [&name](const char* bbs) { return name == bbs; });
}

}  // namespace

CallerTerminal ChooseCallerTerminal(const std::string& type, int columns, int rows, AttributesAnswer answer,
                                    std::optional<Charset> forced) {
  CallerTerminal terminal;
  terminal.cterm = answer == AttributesAnswer::Cterm;
  bool bbs = terminal.cterm || BbsTerminalType(type) || (type.empty() && answer == AttributesAnswer::None);
  terminal.depth = bbs ? ColourDepth::AnsiBbs : ColourDepthFrom(nullptr, type.c_str());
  terminal.charset = forced ? *forced : bbs ? Charset::Cp437 : Charset::Utf8;
  terminal.keys.cp437Bytes = terminal.charset == Charset::Cp437;
  terminal.keys.delIsDelete = bbs;
  if (columns > 0 && rows > 0) terminal.size = TerminalSize{columns, rows};
  else terminal.size = TerminalSize{BoardColumns, BoardRows};
  return terminal;
}

std::optional<Charset> CharsetFromName(const std::string& name) {
  if (name == "cp437") return Charset::Cp437;
  if (name == "utf8") return Charset::Utf8;
  if (name == "ascii") return Charset::Ascii;
  return std::nullopt;
}
