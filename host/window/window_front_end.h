// The advertisement watched live in a window: the display pixel for pixel as the adapter shows it,
// at 4:3, with the keys of a PC keyboard and the speaker through the audio device. Closing the
// window ends the run at once. When the program ends, its last page stays in the window until a key
// is pressed or the window is closed, as a PC leaves its screen.
#pragma once

#include "host/live/live_run.h"
#include "host/run/exit_statuses.h"
#include "host/window/picture_window.h"

// Runs the program live in the window until it ends and returns its exit status (StoppedStatus
// when stopped at untilUs; ClosedStatus when the window was closed during the run).
int RunInWindow(void (*programEntry)(), const LiveOptions& options, PictureWindow& window);
