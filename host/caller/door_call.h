// A call that a board runs as a door: `quorvale --door` (the caller's line on standard input and
// output) and `quorvale --door32 FILE` (the line DOOR32.SYS names). SIGTERM asks the call to end
// cleanly (CallerLine::StopAsked).
#pragma once

#include <string>

#include "host/caller/caller_line.h"
#include "host/files/standard_descriptors.h"
#include "host/run/exit_statuses.h"

// The call's exit status, or NoLineStatus with one line on standard error when standard input or
// output was closed at the start (standard: what OpenMissingStandardDescriptors found).
int RunStdioDoor(ServeCall serveCall, const StandardDescriptors& standard);
// The call's exit status, or DropFileFailureStatus with one line on standard error saying why; a
// local login as RunStdioDoor.
int RunDoor32(const std::string& dropFile, ServeCall serveCall, const StandardDescriptors& standard);
