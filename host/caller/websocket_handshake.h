// The opening handshake of a WebSocket (RFC 6455) that carries a caller's telnet stream: a web
// page's terminal (xterm.js, fTelnet and the like) reaching the service on its telnet port. The
// client's GET with Upgrade: websocket, Connection: Upgrade, Sec-WebSocket-Version: 13 and a
// Sec-WebSocket-Key of 16 bytes in base64 is answered with 101 and the key's accept value (SHA-1
// through nettle); of the subprotocols it offers, the first of ours is taken and named in the
// answer (telnet, binary, telnet.mudstandards.org: the telnet stream in binary frames alike), or none
// when it offers none. Anything else gets 400 with a line saying what was wrong (and, for another
// version, the Sec-WebSocket-Version the service speaks).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest request taken, headers and all.
const size_t MaxWebSocketRequestBytes = 8192;
// How long a client has to send it whole.
const int WebSocketRequestWaitMs = 5000;

struct WebSocketHandshake {
  enum class State { NeedMore, Accepted, Refused } state = State::NeedMore;
  size_t length = 0;       // the request's bytes, up to its blank line
  std::string response;    // Accepted: 101 Switching Protocols; Refused: 400 Bad Request
  std::string protocol;    // Accepted: the subprotocol taken, empty for none
  std::string error;       // Refused: why, for the log
};

// The handshake from what the client sent so far.
WebSocketHandshake ReadWebSocketHandshake(std::string_view bytes);

// The 400 answer saying why.
std::string BadRequestResponse(const std::string& why, const std::string& extraHeader = "");

// The accept value for a client's key: base64 of SHA-1 of the key and RFC 6455's GUID.
std::string WebSocketAccept(std::string_view key);

// Whether bytes (what a connection sent first, perhaps only a few bytes so far) may still begin a
// WebSocket upgrade ("GET ").
bool MayBeWebSocketUpgrade(std::string_view bytes);
