// The display adapters by the names the hosts' options give them: vga, ega, cga, mda.
#pragma once

#include <optional>
#include <string>

#include "pc/virtual/machine_types.h"

std::optional<Adapter> AdapterFromName(const std::string& name);

// For messages: the names there are.
extern const char AdapterNameList[];  // "vga, ega, cga or mda"
