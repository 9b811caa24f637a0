// `quorvale --serve [ADDR:]PORT`: a telnet service of its own (a web page's terminal may reach it on the
// same port through a WebSocket carrying the same telnet stream: websocket_upgrade.h), one process per caller (a fault in one
// call never touches another), at most so many lines at once, and at most so many of them for one
// caller's address (a /64 for IPv6, where one caller holds a whole prefix), so that one caller
// cannot keep the others on the busy line. One more caller hears the busy line, or that its address
// has all the lines it may have, and is hung up. Each call is logged on standard error when it ends
// (its time, the caller's address and port, how it ended, its length; nothing the caller typed),
// without the service ever waiting for its log (service_log.h). SIGTERM, SIGINT or SIGHUP stops
// taking calls, passes SIGTERM to every call (which ends it cleanly), waits for them and ends with 0.
#pragma once

#include <sys/socket.h>

#include <cstdint>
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
const int DefaultLinesPerAddress = 4;
// How long a call lasts at most, unless --for says otherwise: the advertisement then leaves as after
// a key.
const uint64_t DefaultCallUs = 600000000;
// What a caller hears when every line is taken, or every line its address may have.
const char BusyLine[] = "all lines are busy, call again later\r\n";
const char AddressBusyLine[] = "too many calls from your address, call again later\r\n";

struct ServiceLimits {
  int lines = DefaultLines;                      // callers at once
  int linesPerAddress = DefaultLinesPerAddress;  // of them from one address
};
// A caller who takes nothing of what waits for the line this long is hung up: a telnet connection
// whose far end is gone for good (or a caller who stopped reading) would hold the line until the
// run's end, and what the screen sends goes nowhere meanwhile. The call's exit status is then
// StalledStatus (host/run/exit_statuses.h).
const uint64_t StalledLineUs = 60000000;

// "[ADDR:]PORT": PORT alone listens on 127.0.0.1; or "systemd"; false with the reason.
bool ParseServiceAddress(std::string_view text, ServiceAddress& address, std::string& error);
// The --lines (or --lines-per-address) count, 1 to MaxLines; false with the reason.
bool ParseLineCount(std::string_view text, int& lines, std::string& error);

// The part of a caller's address its lines are counted by: the address itself for IPv4 (an IPv4
// address an IPv6 socket maps included), its first 64 bits for IPv6.
std::string AddressKey(const sockaddr_storage& address);

// Listens (or takes the socket handed over) and serves until asked to stop: 0 then; FailureStatus
// with a message when it cannot listen.
// proxyProtocol (--proxy-protocol): every connection must begin with a PROXY header (proxy_header.h),
// which names the caller for the log and the lines per address; one that sends none within
// ProxyHeaderWaitMs, or a bad one, is closed and logged, and takes no line meanwhile.
int RunService(const ServiceAddress& address, const ServiceLimits& limits, ServeCall serveCall,
               bool proxyProtocol = false);

// The two halves of it: a listening socket (close-on-exec, non-blocking; port 0 takes a free one),
// -1 with the reason ...
int OpenServiceSocket(const ServiceAddress& address, std::string& error);
// ... and the service on it, which closes it when it stops taking calls; 0.
int ServeCalls(int listenFd, const ServiceLimits& limits, ServeCall serveCall, bool proxyProtocol = false);
