// What the caller benchmarks share: a call answered as SyncTERM answers, and when the status row's
// reveal ends (the status cycle's window starts from it: bench/status_cycle_window.h).
#pragma once

#include "telnet_test_client.h"

// SyncTERM's answer to the device attributes query: CTerm.
extern const char CtermAnswer[];

// A caller answering as SyncTERM does, until the title's picture has come (its headline comes after
// the status row's reveal).
bool CallAsSyncterm(TelnetTestClient& caller);

// When the status row's reveal has ended, in seconds of the machine's time: the first display
// refresh whose row 25 holds the whole status line (run in fast-forward).
double RevealEndSeconds();
