#include "host/caller/cterm_font.h"

#include <vector>

std::string Base64(const uint8_t* bytes, size_t size) {
  static const char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((size + 2) / 3 * 4);
  for (size_t at = 0; at < size; at += 3) {
    uint32_t group = uint32_t(bytes[at]) << 16;
    if (at + 1 < size) group |= uint32_t(bytes[at + 1]) << 8;
    if (at + 2 < size) group |= bytes[at + 2];
    text += Digits[(group >> 18) & 63];
    text += Digits[(group >> 12) & 63];
    text += at + 1 < size ? Digits[(group >> 6) & 63] : '=';
    text += at + 2 < size ? Digits[group & 63] : '=';
  }
  return text;
}

std::string CtermFontUpload(int slot, const uint8_t* glyphs, int height, int stride) {
  std::vector<uint8_t> font;
  font.reserve(size_t(256) * size_t(height));
  for (int code = 0; code < 256; ++code)
    font.insert(font.end(), glyphs + code * stride, glyphs + code * stride + height);
  return "\x1bPCTerm:Font:" + std::to_string(slot) + ":" + Base64(font.data(), font.size()) + "\x1b\\";
}

std::string CtermFontSelection(int slot) { return "\x1b[0;" + std::to_string(slot) + " D"; }
