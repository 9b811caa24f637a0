// The listening socket a service manager hands over (systemd's socket activation, and the tools that
// speak its protocol, such as systemd-socket-activate): LISTEN_PID names the process it is for,
// LISTEN_FDS how many sockets there are, the first at descriptor 3. Read by hand, without
// libsystemd: the service takes exactly one, a listening stream socket, and no call sees the
// variables (they are taken out of the environment whatever the outcome).
#pragma once

#include <string>

const int FirstHandedOverFd = 3;

// The socket, made close-on-exec and non-blocking for the service; -1 with the reason when none was
// handed over to this process, more than one was, or it is no listening stream socket.
int HandedOverListeningSocket(std::string& error);
