// Standard input, output and error as a program may be started without them (`quorvale <&-`): the
// next descriptor opened would take the place of the one closed, and what is meant for it (a log
// line, a caller's bytes) would go to a socket or a file opened for something else. So each one
// closed is opened on /dev/null before anything else, and which were closed is kept for whoever
// needs the real one (a door's line is its standard input and output).
#pragma once

struct StandardDescriptors {
  bool inputClosed = false, outputClosed = false, errorClosed = false;
};

// Opens /dev/null in place of each of descriptors 0, 1 and 2 that is closed; which were.
StandardDescriptors OpenMissingStandardDescriptors();
