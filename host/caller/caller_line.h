// The caller's line: bytes both ways, whatever carries them (a door's standard input and output, a
// telnet socket of our own service or one a board hands over). The caller's screen draws over it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class CallerLine {
 public:
  virtual ~CallerLine() = default;

  // Readable (poll for POLLIN) when the caller sent something, hung up, or the call was asked to stop.
  virtual int WakeFd() const = 0;
  // Writable (poll for POLLOUT) when the line can take more of what is pending.
  virtual int SendFd() const = 0;

  // Reads what the line has (never waiting) and returns what the caller typed since the last call,
  // line commands removed (telnet's, for a telnet line); CR NUL and CR LF come as CR.
  virtual std::string ReadTyped() = 0;

  // Queues bytes for the caller (telnet: IAC doubled) and sends what the line takes now, never
  // blocking; Flush sends more of what is queued. Pending() is how much still waits: the screen
  // draws its next frame only when nothing is pending (a slow or stuck caller then costs nothing
  // and no stale frame queues up; the page is state). The queue is bounded: a line asked to hold
  // more than that has a caller who stopped reading for good, and is taken as hung up.
  virtual void Send(std::string_view bytes) = 0;
  virtual void Flush() = 0;
  virtual size_t Pending() const = 0;

  // The caller is gone (end of input, a reset, a write refused, or the queue overran).
  virtual bool HungUp() const = 0;
  // The call is asked to end (SIGTERM: the service is stopping, or the board ends the door): the
  // screen shows its last page, gives the cursor back and returns. Stays true, and WakeFd readable.
  virtual bool StopAsked() const = 0;

  // What the line knows of the caller's terminal: telnet's TTYPE and NAWS (empty, 0: not known).
  struct Terminal {
    std::string type;
    int columns = 0, rows = 0;
  };
  virtual Terminal TerminalFacts() const = 0;
  // At the start: waits at most timeoutMs for the line's own answers (telnet: TTYPE and NAWS) so the
  // screen can use them. What the caller types meanwhile is kept for ReadTyped.
  virtual void AwaitFacts(int timeoutMs) = 0;
};

// What serves one call over its line (the caller's screen), returning the call's exit status.
using ServeCall = std::function<int(CallerLine& line)>;

// How long the end of a call waits for its last page to go out to a slow caller.
const int LastWordsMs = 5000;

// At the end of a call: waits at most timeoutMs for what is still pending to go out.
void SendPendingBeforeEnd(CallerLine& line, int timeoutMs);
