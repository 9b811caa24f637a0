// A program's options as one table, a row each: the command line is read from it (through the
// walker in command_line.h) and --help lists it, so that an option is added by adding its row.
// A row names the option, what --help calls its value, its lines in --help, and what it does to the
// program's options.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/text/command_line.h"

template <typename Options>
struct OptionRow {
  const char* name;             // "--adapter"
  const char* value = nullptr;  // its value as --help names it ("A", "T=FILE"); none: it takes no value
  // Its lines in --help, '\n' between them; none: accepted, and not listed.
  const char* help = nullptr;
  // What it does with its value; false, with error saying why, for a wrong one.
  bool (*apply)(Options& options, const GivenOption& given, std::string& error) = nullptr;
  const char* alias = nullptr;      // another name, listed as "(or -h)"
  const char* valueHint = nullptr;  // said when the value is missing: "vga, ega, cga or mda"
  int list = 0;                     // which of the help's lists it is in, where there are more
};

// The usual messages: a wrong value (the option, its value quoted as message_text.h quotes, and
// why), and an argument that is no option.
std::string WrongValue(const GivenOption& given, const std::string& why);
std::string UnknownOption(const std::string& argument);

// A value an option's apply has read, put in its place; or, where it could not be read, the usual
// message saying what was expected.
template <typename Value, typename Place>
bool PutValue(const std::optional<Value>& value, Place& place, const GivenOption& given, const std::string& expected,
              std::string& error) {
  if (!value) {
    error = WrongValue(given, expected);
    return false;
  }
  place = *value;
  return true;
}

// One option's lines: two spaces, its name and value (and alias), then its help from column on
// (two spaces further where the name is longer), each further line of help at column.
std::string OptionHelpLines(const char* name, const char* value, const char* alias, const char* help, size_t column);

// The lines of the rows of one list, in the table's order.
template <typename Options>
std::string OptionList(std::span<const OptionRow<Options>> rows, int list, size_t column) {
  std::string lines;
  for (const OptionRow<Options>& row : rows)
    if (row.help && row.list == list) lines += OptionHelpLines(row.name, row.value, row.alias, row.help, column);
  return lines;
}

// Every name the rows take, as written ("--keys", "-h").
template <typename Options>
std::vector<std::string> OptionNames(std::span<const OptionRow<Options>> rows) {
  std::vector<std::string> names;
  for (const OptionRow<Options>& row : rows) {
    names.push_back(row.name);
    if (row.alias) names.push_back(row.alias);
  }
  return names;
}

// What the walker is to know of the rows.
template <typename Options>
std::vector<KnownOption> KnownOptions(std::span<const OptionRow<Options>> rows) {
  std::vector<KnownOption> known;
  for (const OptionRow<Options>& row : rows) {
    known.push_back({row.name, row.value != nullptr, row.valueHint});
    if (row.alias) known.push_back({row.alias, row.value != nullptr, row.valueHint});
  }
  return known;
}

// The options given, each through its row's apply, in the order given: false, with error, at the
// first whose value is wrong.
template <typename Options>
bool ApplyOptions(std::span<const OptionRow<Options>> rows, const std::vector<GivenOption>& given, Options& options,
                  std::string& error) {
  for (const GivenOption& option : given)
    for (const OptionRow<Options>& row : rows)
      if (option.name == row.name || (row.alias && option.name == row.alias)) {
        if (!row.apply(options, option, error)) return false;
        break;
      }
  return true;
}

// The rows' options read from the arguments, then applied to options in the order given. False,
// with error, for an option that needs a value and comes last without one, or for the first whose
// value is wrong. Every other argument is put in others.
template <typename Options>
bool ReadOptions(const std::vector<std::string>& arguments, std::span<const OptionRow<Options>> rows,
                 Options& options, std::vector<std::string>& others, std::string& error) {
  CommandLine commandLine;
  if (!ReadCommandLine(arguments, KnownOptions(rows), commandLine, error)) return false;
  others = commandLine.others;
  return ApplyOptions(rows, commandLine.options, options, error);
}

// The same where every argument must be one of the options: the first that is none is refused
// before anything is applied.
template <typename Options>
bool ReadOnlyOptions(const std::vector<std::string>& arguments, std::span<const OptionRow<Options>> rows,
                     Options& options, std::string& error) {
  CommandLine commandLine;
  if (!ReadCommandLine(arguments, KnownOptions(rows), commandLine, error)) return false;
  if (!commandLine.others.empty()) {
    error = UnknownOption(commandLine.others.front());
    return false;
  }
  return ApplyOptions(rows, commandLine.options, options, error);
}
