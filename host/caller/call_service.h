// `quorvale --serve [ADDR:]PORT`: a telnet service of its own (a web page's terminal may reach it on the
// same port through a WebSocket carrying the same telnet stream: websocket_upgrade.h), one process per caller (a fault in one
// call never touches another), at most so many lines at once. One more caller hears the busy line
// and is hung up. Each call is logged on standard error when it ends (its time, the caller's address
// and port, how it ended, its length; nothing the caller typed). SIGTERM, SIGINT or SIGHUP stops
// taking calls, passes SIGTERM to every call (which ends it cleanly), waits for them and ends with 0.
#pragma once

#include <string>
#include <string_view>

#include "host/caller/caller_line.h"

struct ServiceAddress {
  std::string host = "127.0.0.1";  // numeric IPv4, or IPv6 (given in brackets)
  int port = 0;
  bool handedOver = false;  // "systemd": the socket that socket activation hands over, not host and port
};

// What --serve takes for the socket a socket unit hands over.
const char HandedOverAddressName[] = "systemd";

const int DefaultLines = 32;
const int MaxLines = 1000;
// What a caller hears when every line is taken.
const char BusyLine[] = "all lines are busy, call again later\r\n";

// "[ADDR:]PORT": PORT alone listens on 127.0.0.1; or "systemd"; false with the reason.
bool ParseServiceAddress(std::string_view text, ServiceAddress& address, std::string& error);
// The --lines count, 1 to MaxLines; false with the reason.
bool ParseLineCount(std::string_view text, int& lines, std::string& error);

// Listens (or takes the socket handed over) and serves until asked to stop: 0 then; FailureStatus
// with a message when it cannot listen.
// proxyProtocol (--proxy-protocol): every connection must begin with a PROXY header (proxy_header.h),
// which names the caller for the log; one that sends none within ProxyHeaderWaitMs, or a bad one,
// is closed and logged, and takes no line meanwhile.
int RunService(const ServiceAddress& address, int maxLines, ServeCall serveCall, bool proxyProtocol = false);

// The two halves of it: a listening socket (close-on-exec, non-blocking; port 0 takes a free one),
// -1 with the reason ...
int OpenServiceSocket(const ServiceAddress& address, std::string& error);
// ... and the service on it, which closes it when it stops taking calls; 0.
int ServeCalls(int listenFd, int maxLines, ServeCall serveCall, bool proxyProtocol = false);
