// What a signal must not leave behind when it ends the process: the temporary files and folders it
// has begun and the programs it has started (ffmpeg). Once the handlers are in place, SIGINT,
// SIGTERM, SIGHUP, SIGQUIT and SIGPIPE end the programs given (and wait for them, so that none
// writes a file after it is removed), remove the paths given, newest first (a folder after the
// files in it), and the process then dies of that same signal, so that its parent sees the cause.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

void RemoveLeftoversOnSignals();

// A file or an empty folder to remove should a signal end the process, until Keep says otherwise.
void RemoveOnSignal(const std::string& path);
void KeepOnSignal(const std::string& path);

// A program of ours to end should a signal end the process, until it has been waited for.
void EndOnSignal(pid_t child);
void ForgetOnSignal(pid_t child);

// The signals above held off for as long as this lives: what is begun and its entry above go
// together, so that a signal between the two cannot leave it behind.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};
