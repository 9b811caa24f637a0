// How a connection to the service is told to be a web page's: its first bytes. A browser sends its
// WebSocket upgrade at once; a telnet client waits for the server's offers (or sends its own, which
// never begin "GET "). So the call first waits a moment for the connection's first bytes and, for
// "GET ", reads the request (never a byte past its end) and answers it (websocket_handshake.h);
// anything else, or nothing in that moment, is a telnet caller, whose bytes stay for the line.
#pragma once

#include <string>

// How long a connection may stay silent before it is taken for a telnet caller.
const int FirstBytesWaitMs = 100;

enum class LineKind { Telnet, WebSocket, Refused };

// Refused: the request was bad or incomplete in time; the 400 has been sent (where the connection
// still took it), and error says why.
LineKind TakeWebSocketUpgrade(int fd, std::string& error);
