// A key script: items separated by spaces. A duration (250ms, 4s, 1.5s) waits that long in virtual
// time after the one before (they add up: "5s i 7s x" presses x at 12 s); any other item is one key
// press by name (see key_names.h), at the time reached so far.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pc/virtual/machine_types.h"

struct ScriptedKey {
  uint64_t atUs;
  KeyStroke key;
  std::string name;  // as the script writes it, for messages
};

// The keys in time order, or nothing with error naming the item that is neither a duration nor a key,
// or the duration that takes the script's time past 64 bits of microseconds.
std::optional<std::vector<ScriptedKey>> ParseKeyScript(const std::string& script, std::string& error);
