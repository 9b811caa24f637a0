/*
 * Walks the arguments once, sorting them into known options with their values and all others, each
 * list in the order given. A missing value stops the walk, leaving what was read before it in
 * commandLine.
 */
#include "host/text/command_line.h"

namespace {

const KnownOption* Find(const std::vector<KnownOption>& known, const std::string& name) {
  for (const KnownOption& option : known)
    if (name == option.name) return &option;
  return nullptr;
}

}  // namespace

bool ReadCommandLine(const std::vector<std::string>& arguments, const std::vector<KnownOption>& known,
                     CommandLine& commandLine, std::string& error) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Only arguments beginning with "--" are split at '='; otherwise npos makes the whole argument
    // the name.
    size_t equals = argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
    std::string name = argument.substr(0, equals);
    const KnownOption* option = Find(known, name);
    if (!option || (equals != std::string::npos && !option->takesValue)) {
      commandLine.others.push_back(argument);
      continue;
    }
    GivenOption given{name, std::string()};
    if (equals != std::string::npos) {
      given.value = argument.substr(equals + 1);
    } else if (option->takesValue) {
      if (i + 1 >= arguments.size()) {
        error = name + " needs a value";
        if (option->valueHint) error += std::string(": ") + option->valueHint;
        return false;
      }
      // The next argument is taken as it stands, even when it looks like an option.
      given.value = arguments[++i];
    }
    commandLine.options.push_back(given);
  }
  return true;
}
