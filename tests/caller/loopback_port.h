// Ports of 127.0.0.1 for the callers' tests and benchmarks: the service's, the telnet callers'.
#pragma once

// A port of 127.0.0.1 that was free a moment ago.
int FreePort();
// A socket (close-on-exec) listening on a free port of 127.0.0.1, and that port; -1 when none.
int LoopbackListener(int& port);
// Whether something listens on 127.0.0.1:port, from /proc/net/tcp (no connection made to find out).
bool Listening(int port);
