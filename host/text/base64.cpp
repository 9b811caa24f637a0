/*
 * Encodes three bytes at a time as four six-bit digits, with '=' for digits that have no byte
 * behind them.
 */
#include "host/text/base64.h"

#include <cstdint>

std::string Base64(std::string_view bytes) {
  static const char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve(Base64Length(bytes.size()));
  for (size_t at = 0; at < bytes.size(); at += 3) {
    // The uint8_t cast stops bytes from 80h up sign-extending over the group. A lone FFh gives
    // "/w==".
    uint32_t group = uint32_t(uint8_t(bytes[at])) << 16;
    if (at + 1 < bytes.size()) group |= uint32_t(uint8_t(bytes[at + 1])) << 8;
    if (at + 2 < bytes.size()) group |= uint32_t(uint8_t(bytes[at + 2]));
    text += Digits[group >> 18];
    text += Digits[(group >> 12) & 63];
    text += at + 1 < bytes.size() ? Digits[(group >> 6) & 63] : '=';
    text += at + 2 < bytes.size() ? Digits[group & 63] : '=';
  }
  return text;
}
