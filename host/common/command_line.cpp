#include "host/common/command_line.h"

namespace {

const OptionSpec* Find(const std::vector<OptionSpec>& specs, const std::string& name) {
  for (const OptionSpec& spec : specs)
    if (name == spec.name) return &spec;
  return nullptr;
}

}  // namespace

bool ReadCommandLine(const std::vector<std::string>& arguments, const std::vector<OptionSpec>& specs,
                     CommandLine& commandLine, std::string& error) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    size_t equals = argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
    std::string name = argument.substr(0, equals);
    const OptionSpec* spec = Find(specs, name);
    if (!spec || (equals != std::string::npos && !spec->takesValue)) {
      commandLine.others.push_back(argument);
      continue;
    }
    GivenOption given{name, std::string()};
    if (equals != std::string::npos) {
      given.value = argument.substr(equals + 1);
    } else if (spec->takesValue) {
      if (i + 1 >= arguments.size()) {
        error = name + " needs a value";
        if (spec->valueHint) error += std::string(": ") + spec->valueHint;
        return false;
      }
      given.value = arguments[++i];
    }
    commandLine.options.push_back(given);
  }
  return true;
}
