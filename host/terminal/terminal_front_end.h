// The advertisement watched live in the terminal it was started from: the page drawn at every
// display refresh, keys from the terminal into the keyboard BIOS, and the terminal given back as it
// was found, with the program's last page left on its normal screen as a PC leaves it.
#pragma once

#include "host/live/live_run.h"
#include "host/terminal/terminal_probe.h"

// Runs the program live in this terminal until it ends and returns its exit status (StoppedStatus
// when stopped at untilUs). Standard output must be a terminal. A signal that ends the run is raised
// again once the terminal is restored, so this does not return then. graphics: text, a picture
// protocol, or whichever the terminal answers that it shows (terminal_probe.h).
int RunInTerminal(void (*programEntry)(), const LiveOptions& options, GraphicsChoice graphics = GraphicsChoice::Auto);
