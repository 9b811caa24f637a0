// What the environment says of the terminal the page is drawn on, by the usual conventions: TERM
// and its terminfo entry whether it can place the cursor, the locale's character set which
// characters it shows, NO_COLOR (no-color.org) whether colours are wanted.
#pragma once

#include <optional>
#include <string>

#include "host/terminal_protocol/terminal_charset.h"
#include "host/terminal_protocol/terminal_colours.h"

// Why quorvale cannot draw on the terminal TERM names, as one line: TERM unset or empty, dumb, or
// an entry without cursor addressing. Nothing when it can (a name terminfo does not know is taken
// to be a terminal like xterm, as quorvale takes every terminal).
std::optional<std::string> WhyTerminalCannotPlaceTheCursor(const char* term);

// UTF-8 where the locale (LC_ALL, LC_CTYPE, LANG) has that character set, else ASCII. A locale
// that names UTF-8 but is not installed counts by its name.
Charset CharsetOfLocale();

// Monochrome where NO_COLOR is set and not empty, else the colours the terminal says it has.
ColourDepth ColourDepthOfEnvironment(const char* noColor, const char* colorTerm, const char* term);
