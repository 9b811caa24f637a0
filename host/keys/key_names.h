// Keys by name, as a standard keyboard's BIOS stores them (scan code high, character low):
// a printable character as itself; esc, enter, space, tab, backspace, up, down, left, right, home,
// end, pgup, pgdn, ins, del, f1-f12, alt-a..alt-z, alt-f1..alt-f12, ctrl-c and ctrl-break.
#pragma once

#include <optional>
#include <string>

#include "pc/virtual/machine_types.h"

std::optional<KeyStroke> KeyByName(const std::string& name);

// The BIOS word of a printable ASCII character (20h-7Eh) on a US keyboard.
uint16_t PrintableKey(char character);
