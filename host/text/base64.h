// Standard base64 (RFC 4648) with padding, as the terminals' loadable fonts and kitty's pictures
// carry their bytes, and a WebSocket handshake its accept key.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string Base64(std::string_view bytes);

// The length of that text for so many bytes.
constexpr size_t Base64Length(size_t bytes) { return (bytes + 2) / 3 * 4; }
