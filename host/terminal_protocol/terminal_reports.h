// The terminal's answers to what the front end asks, read out of the bytes the key decoder takes:
// the device attributes with their whole list (CSI ? class ; attribute ; ... c, 4 for sixel
// graphics), CTerm's (CSI = 67;84;101;114;109;... c), a mode's state (CSI ? mode ; state $ y), the
// window's pixel sizes (CSI 4 ; height ; width t for the text area, CSI 6 ; height ; width t for a
// cell) and kitty's answer to a graphics query (ESC _ G i=ID ; OK ESC \).
#pragma once

#include <optional>
#include <string_view>

#include "host/terminal_protocol/key_decoder.h"

// A complete control sequence's parameters, intermediates and final byte: the report it is, or
// nothing when it is none of these (a key, say).
std::optional<TerminalInput> ReportOfControlSequence(std::string_view parameters, std::string_view intermediates,
                                                     char final);
// An application string's bytes between ESC _ and ST: kitty's graphics answer when it begins with G.
std::optional<TerminalInput> ReportOfApplicationString(std::string_view text);
