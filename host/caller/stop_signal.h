// SIGTERM asks a call to end cleanly (the service stopping, or the board ending the door): from
// then on a descriptor is readable, which the caller's line watches (LineOptions::stopFd) so that
// the screen wakes and sees StopAsked().
#pragma once

// Installs the handler on the first call and returns the descriptor (close-on-exec), -1 when no
// pipe can be made.
int StopSignalFd();
