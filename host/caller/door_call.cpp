#include "host/caller/door_call.h"

#include <unistd.h>

#include <cstdio>

#include "host/caller/door32_drop_file.h"
#include "host/caller/stop_signal.h"
#include "host/caller/stream_line.h"
#include "host/caller/telnet_line.h"

int RunStdioDoor(ServeCall serveCall) {
  StreamLine line(STDIN_FILENO, STDOUT_FILENO, {.stopFd = StopSignalFd()});
  int status = serveCall(line);
  SendPendingBeforeEnd(line, LastWordsMs);
  return status;
}

int RunDoor32(const std::string& dropFile, ServeCall serveCall) {
  Door32Drop drop;
  std::string error;
  if (!ReadDoor32Drop(dropFile, drop, error)) {
    std::fprintf(stderr, "quorvale: %s\n", error.c_str());
    return DropFileFailureStatus;
  }
  if (drop.commType == Door32Drop::Local) return RunStdioDoor(serveCall);  // the sysop at the board's own screen
  TelnetLine line(drop.handle, TelnetLine::Negotiation::DoneByBoard, {.stopFd = StopSignalFd()});
  int status = serveCall(line);
  SendPendingBeforeEnd(line, LastWordsMs);
  return status;
}
