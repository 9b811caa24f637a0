#include "host/caller/cterm_font.h"

#include "host/text/base64.h"

std::string CtermFontUpload(int slot, const uint8_t* glyphs, int height, int stride) {
  std::string font;
  font.reserve(size_t(256) * size_t(height));
  for (int code = 0; code < 256; ++code)
    font.append(reinterpret_cast<const char*>(glyphs + code * stride), size_t(height));
  return "\x1bPCTerm:Font:" + std::to_string(slot) + ":" + Base64(font) + "\x1b\\";
}

std::string CtermFontSelection(int slot) { return "\x1b[0;" + std::to_string(slot) + " D"; }
