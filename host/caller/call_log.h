// The service's one line on standard error per call.
#pragma once

#include <sys/socket.h>

#include <ctime>
#include <string>

// A caller's address and port as the log gives them: 127.0.0.1:40000, [::1]:40000.
std::string CallerName(const sockaddr_storage& address);

// How a call ended, from its process's wait status: "hung up", "broken off by a second Ctrl-C (exit
// status 130)", "exit status 0", "signal 11 (...)".
std::string CallEnding(int waitStatus);

// "quorvale: 2025-06-01 12:00:00 call from 127.0.0.1:40000: exit status 0, 12.3 s", the time being
// when the call came in.
std::string CallLogLine(std::time_t startedAt, const std::string& caller, const std::string& ending, double seconds);

// The same line for another kind of call: "quorvale: WHEN what: ending, length" (a door's "door call
// on node 3 (DOOR.SYS)").
std::string LogLineOf(std::time_t startedAt, const std::string& what, const std::string& ending, double seconds);
