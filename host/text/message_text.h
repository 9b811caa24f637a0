// Text from the command line, the environment or a script, as a message on standard error quotes
// it: printable ASCII as itself, every other byte as \xNN and the backslash as \\, so that what is
// quoted can never be an escape sequence to the terminal the message is read on.
#pragma once

#include <string>
#include <string_view>

std::string QuotedForMessage(std::string_view text);
