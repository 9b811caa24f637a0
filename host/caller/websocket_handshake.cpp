#include "host/caller/websocket_handshake.h"

#include <nettle/sha1.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "host/text/base64.h"

namespace {

const char Guid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
const char* const OurProtocols[] = {"telnet", "binary", "telnet.mudstandards.org"};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string Trimmed(std::string_view text) {
  size_t start = text.find_first_not_of(" \t"), end = text.find_last_not_of(" \t");
  return start == std::string_view::npos ? std::string() : std::string(text.substr(start, end + 1 - start));
}

// A header's comma-separated tokens, trimmed.
std::vector<std::string> Tokens(const std::string& value) {
  std::vector<std::string> tokens;
  size_t start = 0;
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    std::string token = Trimmed(std::string_view(value).substr(start, comma - start));
    if (!token.empty()) tokens.push_back(token);
    start = comma + 1;
  }
  return tokens;
}

bool HasToken(const std::string& value, const char* token) {
  for (const std::string& each : Tokens(value))
    if (Lower(each) == token) return true;
  return false;
}

struct Request {
  std::string requestLine;
  std::string upgrade, connection, version, key, protocols;
  int keys = 0;  // Sec-WebSocket-Key headers: exactly one
};

bool ParseRequest(std::string_view head, Request& request) {
  size_t start = 0;
  bool first = true;
  while (start < head.size()) {
    size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(start, end - start);
    start = end + 2;
    if (first) {
      request.requestLine = std::string(line);
      first = false;
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string name = Lower(line.substr(0, colon));
    std::string value = Trimmed(line.substr(colon + 1));
    if (name == "upgrade") request.upgrade = value;
    else if (name == "connection") request.connection += (request.connection.empty() ? "" : ",") + value;
    else if (name == "sec-websocket-version") request.version = value;
    else if (name == "sec-websocket-key") request.key = value, request.keys++;
    else if (name == "sec-websocket-protocol") request.protocols += (request.protocols.empty() ? "" : ",") + value;
  }
  return true;
}

// A key of 16 bytes in base64: 22 characters of the alphabet and "==".
bool GoodKey(const std::string& key) {
  if (key.size() != 24 || key.compare(22, 2, "==") != 0) return false;
  for (size_t i = 0; i < 22; ++i) {
    unsigned char c = static_cast<unsigned char>(key[i]);
    if (!std::isalnum(c) && c != '+' && c != '/') return false;
  }
  return true;
}

WebSocketHandshake Refused(size_t length, const std::string& why, const std::string& extraHeader = "") {
  WebSocketHandshake handshake;
  handshake.state = WebSocketHandshake::State::Refused;
  handshake.length = length;
  handshake.error = why;
  handshake.response = BadRequestResponse(why, extraHeader);
  return handshake;
}

}  // namespace

std::string BadRequestResponse(const std::string& why, const std::string& extraHeader) {
  std::string body = "quorvale: " + why + "\r\n";
  return "HTTP/1.1 400 Bad Request\r\n" + extraHeader + "Content-Type: text/plain\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

bool MayBeWebSocketUpgrade(std::string_view bytes) {
  std::string_view get = "GET ";
  size_t n = std::min(bytes.size(), get.size());
  return bytes.substr(0, n) == get.substr(0, n);
}

std::string WebSocketAccept(std::string_view key) {
  std::string joined = std::string(key) + Guid;
  sha1_ctx sha;
  sha1_init(&sha);
  sha1_update(&sha, joined.size(), reinterpret_cast<const uint8_t*>(joined.data()));
  uint8_t digest[SHA1_DIGEST_SIZE];
  sha1_digest(&sha, sizeof digest, digest);
  return Base64({reinterpret_cast<const char*>(digest), sizeof digest});
}

WebSocketHandshake ReadWebSocketHandshake(std::string_view bytes) {
  size_t end = bytes.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    if (bytes.size() >= MaxWebSocketRequestBytes)
      return Refused(bytes.size(), "a request longer than " + std::to_string(MaxWebSocketRequestBytes) + " bytes");
    return WebSocketHandshake{};
  }
  size_t length = end + 4;
  if (length > MaxWebSocketRequestBytes)
    return Refused(length, "a request longer than " + std::to_string(MaxWebSocketRequestBytes) + " bytes");
  Request request;
  if (!ParseRequest(bytes.substr(0, end), request)) return Refused(length, "a malformed request header");
  std::vector<std::string> words;
  for (size_t at = 0; at <= request.requestLine.size();) {
    size_t space = request.requestLine.find(' ', at);
    if (space == std::string::npos) space = request.requestLine.size();
    words.push_back(request.requestLine.substr(at, space - at));
    at = space + 1;
  }
  if (words.size() != 3 || words[0] != "GET" || words[1].empty() || words[1][0] != '/' || words[2] != "HTTP/1.1")
    return Refused(length, "not a GET of HTTP/1.1");
  if (!HasToken(request.upgrade, "websocket")) return Refused(length, "no Upgrade: websocket");
  if (!HasToken(request.connection, "upgrade")) return Refused(length, "no Connection: Upgrade");
  if (request.version != "13")
    return Refused(length, request.version.empty() ? "no Sec-WebSocket-Version" : "a Sec-WebSocket-Version other than 13",
                   "Sec-WebSocket-Version: 13\r\n");
  if (request.keys != 1 || !GoodKey(request.key)) return Refused(length, "no Sec-WebSocket-Key of 16 bytes in base64");
  WebSocketHandshake handshake;
  std::vector<std::string> offered = Tokens(request.protocols);
  for (const std::string& protocol : offered) {
    for (const char* ours : OurProtocols)
      if (protocol == ours) handshake.protocol = ours;
    if (!handshake.protocol.empty()) break;
  }
  if (!offered.empty() && handshake.protocol.empty())
    return Refused(length, "none of the subprotocols offered is telnet, binary or telnet.mudstandards.org");
  handshake.state = WebSocketHandshake::State::Accepted;
  handshake.length = length;
  handshake.response = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Accept: " + WebSocketAccept(request.key) + "\r\n";
  if (!handshake.protocol.empty()) handshake.response += "Sec-WebSocket-Protocol: " + handshake.protocol + "\r\n";
  handshake.response += "\r\n";
  return handshake;
}
