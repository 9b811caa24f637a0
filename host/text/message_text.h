// Text from the command line, the environment, a script or a file, as a message on standard error
// quotes it: printable ASCII and whole UTF-8 characters as themselves, every other byte as \xNN
// (control bytes, DEL, C1 controls even as UTF-8, bytes that are no UTF-8) and the backslash as
// \\, so that what is quoted can never be an escape sequence to the terminal the message is read on.
#pragma once

#include <string>
#include <string_view>

std::string QuotedForMessage(std::string_view text);
