// The PROXY protocol's header (HAProxy's; versions 1 and 2), which a TCP load balancer sends first on
// every connection it passes on, naming the caller's own address and port. Read only where the
// service is told it sits behind one (--proxy-protocol), and then required: without that option, a
// connection's bytes are the caller's and a header is never trusted.
//
// Version 1: one line of text, "PROXY TCP4|TCP6 SRC DST SPORT DPORT\r\n" or "PROXY UNKNOWN ...\r\n",
// at most 107 bytes. Version 2: a 12-byte signature, the version and command (LOCAL: the balancer's
// own health check; PROXY), the family (unspecified, TCP over IPv4 or IPv6), the length of what
// follows, the addresses and ports, then type-length-value fields (each checked to fit; their
// contents are ignored). UDP and UNIX families, an unknown version, command or family, and a length
// past MaxProxyHeaderBytes are refused.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <string>
#include <string_view>

// The longest header taken: version 1's 107 bytes, or version 2's 16 and what its fields need (the
// protocol allows 64 KB of them; no balancer sends more than a few hundred bytes).
const size_t MaxProxyHeaderBytes = 4096;
// How long a connection has to send its header.
const int ProxyHeaderWaitMs = 5000;

struct ProxyHeader {
  enum class State { NeedMore, Done, Refused } state = State::NeedMore;
  size_t length = 0;   // Done: the header's bytes, which come before the caller's own
  std::string caller;  // Done: "203.0.113.7:40000", "[2001:db8::1]:40000"; empty for LOCAL and UNKNOWN,
                       // where the connection's own peer is the caller
  sockaddr_storage address{};  // Done, where caller is not empty: its address and port
  std::string error;   // Refused: why, for the log
};

// The header at the start of bytes (what the connection sent so far).
ProxyHeader ReadProxyHeader(std::string_view bytes);

// How many more bytes may be read after bytes without taking any past the header's end (which then
// stay in the socket for the call): one at a time until the version is known and through version 1's
// line, then version 2's fixed part and its length. At least 1 while the header needs more.
size_t ProxyHeaderBytesWanted(std::string_view bytes);
