// The calls the tests and benchmarks serve in place of the caller's screen.
#pragma once

#include <string>
#include <string_view>

#include "host/caller/caller_line.h"

// Printable ASCII as it is, a backslash as \\, every other byte as \xNN.
std::string Escaped(std::string_view bytes);

// Waits a second for the terminal's facts and writes them ("terminal type=syncterm columns=80
// rows=25"), then the descriptors the call's process holds ("descriptors sockets=1 signalfds=0"),
// then each piece the caller types ("typed <escaped>"); on a stop request "goodbye". Ends when the
// caller hangs up or after the goodbye; 0.
int EchoingCall(CallerLine& line);

// The facts line, then a 4 KB block whenever nothing is pending, without end, as a screen draws
// frames; ends when the caller hangs up or the call is asked to stop; 0.
int FloodingCall(CallerLine& line);
