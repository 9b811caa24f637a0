/*
 * Builds the option messages and the help lines, quoting what the user typed through
 * QuotedForMessage.
 */
#include "host/text/option_table.h"

#include "host/text/message_text.h"

std::string WrongValue(const GivenOption& given, const std::string& why) {
  return given.name + " '" + QuotedForMessage(given.value) + "': " + why;
}

std::string UnknownOption(const std::string& argument) { return "unknown option '" + QuotedForMessage(argument) + "'"; }

std::string OptionHelpLines(const char* name, const char* value, const char* alias, const char* help, size_t column) {
  std::string head = std::string("  ") + name;
  if (value) head += std::string(" ") + value;
  if (alias) head += std::string(" (or ") + alias + ")";
  // With column 24, a head of 10 characters gets 14 spaces; one of 23 would leave fewer than two,
  // so it gets two and its help starts further right.
  std::string lines = head + std::string(head.size() + 2 > column ? 2 : column - head.size(), ' ');
  for (const char* at = help; *at; ++at) {
    lines += *at;
    if (*at == '\n') lines += std::string(column, ' ');
  }
  return lines + "\n";
}
