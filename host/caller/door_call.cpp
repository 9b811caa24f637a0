#include "host/caller/door_call.h"

#include <unistd.h>

#include <cstdio>

#include "host/caller/door32_drop_file.h"
#include "host/caller/stop_signal.h"
#include "host/caller/stream_line.h"
#include "host/caller/telnet_line.h"

int RunStdioDoor(ServeCall serveCall, const StandardDescriptors& standard) {
  if (standard.inputClosed || standard.outputClosed) {
    std::fprintf(stderr, "quorvale: the door's line is its standard input and output, and %s\n",
                 standard.inputClosed && standard.outputClosed ? "both were closed"
                 : standard.inputClosed                        ? "standard input was closed"
                                                               : "standard output was closed");
    return NoLineStatus;
  }
  StreamLine line(STDIN_FILENO, STDOUT_FILENO, {.stopFd = StopSignalFd()});
  int status = serveCall(line);
  SendPendingBeforeEnd(line, LastWordsMs);
  return status;
}

int RunDoor32(const std::string& dropFile, ServeCall serveCall, const StandardDescriptors& standard) {
  Door32Drop drop;
  std::string error;
  if (!ReadDoor32Drop(dropFile, drop, error)) {
    std::fprintf(stderr, "quorvale: %s\n", error.c_str());
    return DropFileFailureStatus;
  }
  // The sysop at the board's own screen.
  if (drop.commType == Door32Drop::Local) return RunStdioDoor(serveCall, standard);
  TelnetLine line(drop.handle, TelnetLine::Negotiation::DoneByBoard, {.stopFd = StopSignalFd()});
  int status = serveCall(line);
  SendPendingBeforeEnd(line, LastWordsMs);
  return status;
}
