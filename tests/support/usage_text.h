// What a program's --help text names, for the tests that hold it against the parser: the options
// written in it, and its synopsis (the "usage:" lines at its head).
#pragma once

#include <set>
#include <string>

// Every option the text names: a word of "--" and letters, digits and '-' after a space, '[' or
// '(' (or at the start), and "-h".
inline std::set<std::string> OptionsNamedIn(const std::string& text) {
  std::set<std::string> named;
  for (size_t at = 0; (at = text.find('-', at)) != std::string::npos;) {
    size_t end = text.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-", at + 1);
    std::string word = text.substr(at, end - at);
    bool option = (at == 0 || text[at - 1] == ' ' || text[at - 1] == '[' || text[at - 1] == '(') &&
                  (word.rfind("--", 0) == 0 ? word.size() > 2 : word == "-h");
    if (option) named.insert(word);
    at = end;
  }
  return named;
}

// The first line and those after it that begin with a space.
inline std::string SynopsisOf(const std::string& usage) {
  size_t end = usage.find('\n');
  while (end != std::string::npos && end + 1 < usage.size() && usage[end + 1] == ' ') end = usage.find('\n', end + 1);
  return usage.substr(0, end);
}
