#include "host/graphics/kitty_commands.h"

#include <zlib.h>

#include "host/pictures/png_encoding.h"
#include "host/text/base64.h"

namespace {

// At zlib's default level: its best makes the whole picture 4% smaller and takes four times as long
// (bench_graphics_bytes: 170 against 164 KB, 38 against 162 ms at 999x756).
std::string Zlib(const uint8_t* bytes, size_t size) {
  uLongf length = compressBound(uLong(size));
  std::string packed(length, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &length, bytes, uLong(size), Z_DEFAULT_COMPRESSION);
  packed.resize(length);
  return packed;
}

// An RGB PNG in memory, at zlib's best with libpng's choice of filters; empty if libpng stops.
std::string Png(const std::vector<uint8_t>& rgb, int width, int height) {
  PngPicture picture;
  picture.width = width;
  picture.height = height;
  for (int y = 0; y < height; ++y) picture.rows.push_back(&rgb[size_t(y) * size_t(width) * 3]);
  std::string file;
  auto append = [&file](const uint8_t* bytes, size_t size) {
    file.append(reinterpret_cast<const char*>(bytes), size);
    return true;
  };
  if (!EncodePng(picture, append)) file.clear();
  return file;
}

}  // namespace

void AppendKittyCommand(std::string& out, std::string_view control, std::string_view payload) {
  std::string text = Base64(payload);
  size_t at = 0;
  do {
    size_t piece = std::min(KittyChunkBytes, text.size() - at);
    bool more = at + piece < text.size();
    out += "\x1b_G";
    if (at == 0) {
      out += control;
      if (more) out += ",m=1";
    } else {
      out += more ? "m=1" : "m=0";
    }
    if (piece) {
      out += ';';
      out.append(text, at, piece);
    }
    out += "\x1b\\";
    at += piece;
  } while (at < text.size());
}

KittyPixels EncodeKittyPixels(KittyFormat format, const std::vector<uint8_t>& rgb, int width, int height) {
  KittyPixels pixels;
  if (format == KittyFormat::Png) {
    pixels.keys = "f=100";
    pixels.payload = Png(rgb, width, height);
    return pixels;
  }
  pixels.keys = "f=24,o=z,s=" + std::to_string(width) + ",v=" + std::to_string(height);
  pixels.payload = Zlib(rgb.data(), rgb.size());
  return pixels;
}
