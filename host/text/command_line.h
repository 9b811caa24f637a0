// The hosts' command lines, walked one way: options as --name, --name VALUE or --name=VALUE, in the
// order given, and every other argument set aside for the host to ignore or refuse.
#pragma once

#include <string>
#include <vector>

struct KnownOption {
  const char* name;          // "--adapter"; "-h" for a short one
  bool takesValue = false;
  const char* valueHint = nullptr;  // said when the value is missing: "vga, ega, cga or mda"
};

struct GivenOption {
  std::string name;
  std::string value;  // empty for an option without one
};

struct CommandLine {
  std::vector<GivenOption> options;
  std::vector<std::string> others;  // arguments that are none of the options
};

// False, with error naming it, when an option that takes a value comes last without one.
bool ReadCommandLine(const std::vector<std::string>& arguments, const std::vector<KnownOption>& known,
                     CommandLine& commandLine, std::string& error);
