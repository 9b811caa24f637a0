/*
 * Runs one door call from drop file to exit status. RunDoor reads the drop file, picks standard
 * input and output or the telnet socket as the line, and returns early, before a line is built, if
 * the file or the standard descriptors it needs fail. ServeOn then hands line and facts to
 * serveCall, and LogCall reports how it ended. The two shorter entry points wrap a callback that
 * ignores the facts and go through RunDoor too.
 */
#include "host/caller/door_call.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "host/caller/call_log.h"
#include "host/caller/call_service.h"
#include "host/caller/door32_drop_file.h"
#include "host/caller/door_drop_file.h"
#include "host/caller/stop_signal.h"
#include "host/caller/stream_line.h"
#include "host/caller/telnet_line.h"
#include "host/run/exit_statuses.h"

namespace {

bool SameFile(int a, int b) {
  // Device and inode together identify a file, so two descriptors on one pty match though their
  // numbers differ. A descriptor that fstat refuses, such as a closed one, matches nothing.
  struct stat first, second;
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Whether standard error is a log of the board's, not the caller's line (where what it says would
// land on the caller's screen after the credits).
bool StandardErrorIsALog() {
  return !SameFile(STDERR_FILENO, STDOUT_FILENO) && !SameFile(STDERR_FILENO, STDIN_FILENO);
}

struct DoorEnding {
  int status;
  bool hungUp;
};

DoorEnding ServeOn(CallerLine& line, const DropFacts& facts, const ServeDoorCall& serveCall) {
  int status = serveCall(line, facts);
  // What is still queued goes out before HungUp is asked, because sending can be what finds the
  // caller gone.
  SendPendingBeforeEnd(line, LastWordsMs);
  return {status, line.HungUp()};
}

void LogCall(const DropFacts& facts, bool onStdio, std::time_t startedAt, std::chrono::steady_clock::time_point started,
             DoorEnding ending) {
  if (!StandardErrorIsALog()) return;
  // The length comes from the steady clock, which a change of the system time cannot bend;
  // startedAt serves only as the log line's time of day.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::string how = ending.hungUp ? "hung up" : "exit status " + std::to_string(ending.status);
  std::fputs(LogLineOf(startedAt, DoorCallName(facts, onStdio), how, seconds).c_str(), stderr);
}

// Whether standard input and output, the door's line, are there; one line saying which is not, if not.
bool LineThere(const StandardDescriptors& standard) {
  if (!standard.inputClosed && !standard.outputClosed) return true;
  std::fprintf(stderr, "quorvale: the door's line is its standard input and output, and %s\n",
               standard.inputClosed && standard.outputClosed ? "both were closed"
               : standard.inputClosed                        ? "standard input was closed"
                                                             : "standard output was closed");
  return false;
}

}  // namespace

std::string DoorCallName(const DropFacts& facts, bool onStdio) {
  // A node the drop file did not tell shows as a question mark: "door call on node ?
  // (DORINFO1.DEF)".
  std::string name = "door call on node " + (facts.node ? std::to_string(*facts.node) : std::string("?"));
  name += " (" + facts.format;
  if (!facts.comPort.empty() && onStdio)
    name += "; it names " + facts.comPort + ", but the caller's line is standard input and output";
  return name + ")";
}

int RunDoor(const DoorCall& door, ServeDoorCall serveCall, const StandardDescriptors& standard) {
  DropFacts facts;
  std::string error;
  std::time_t startedAt = std::time(nullptr);
  auto started = std::chrono::steady_clock::now();
  if (door.line == DoorCall::Line::Stdio) {
    if (!door.dropFile.empty() && !ReadDoorDrop(door.dropFile, facts, error)) {
      std::fprintf(stderr, "quorvale: %s\n", error.c_str());
      return DropFileFailureStatus;
    }
    // The drop file comes first, so when both it and the line are bad the status is
    // DropFileFailureStatus.
    if (!LineThere(standard)) return NoLineStatus;
    DoorEnding ending;
    {
      // Lives only inside these braces, so the line has ended before the log line is written.
      StreamLine line(STDIN_FILENO, STDOUT_FILENO, {.stopFd = StopSignalFd()});
      ending = ServeOn(line, facts, serveCall);
    }
    if (!door.dropFile.empty()) LogCall(facts, true, startedAt, started, ending);
    return ending.status;
  }
  Door32Drop drop;
  if (!ReadDoor32Drop(door.dropFile, drop, error)) {
    std::fprintf(stderr, "quorvale: %s\n", error.c_str());
    return DropFileFailureStatus;
  }
  DoorEnding ending;
  if (drop.commType == Door32Drop::Local) {  // the sysop at the board's own screen
    if (!LineThere(standard)) return NoLineStatus;
    StreamLine line(STDIN_FILENO, STDOUT_FILENO, {.stopFd = StopSignalFd()});
    ending = ServeOn(line, drop.facts, serveCall);
  } else {
    // The handle was checked as an open stream socket by ReadDoor32Drop, and the standard
    // descriptors do not matter on this path.
    TelnetLine line(drop.handle, TelnetLine::Negotiation::DoneByBoard, {.stopFd = StopSignalFd()});
    ending = ServeOn(line, drop.facts, serveCall);
  }
  LogCall(drop.facts, drop.commType == Door32Drop::Local, startedAt, started, ending);
  return ending.status;
}

int RunStdioDoor(ServeCall serveCall, const StandardDescriptors& standard) {
  // An empty DoorCall means Stdio with no drop file, so nothing is read and no log line is
  // written.
  return RunDoor({}, [serveCall](CallerLine& line, const DropFacts&) { return serveCall(line); }, standard);
}

int RunDoor32(const std::string& dropFile, ServeCall serveCall, const StandardDescriptors& standard) {
  return RunDoor({DoorCall::Line::Door32, dropFile},
                 [serveCall](CallerLine& line, const DropFacts&) { return serveCall(line); }, standard);
}
