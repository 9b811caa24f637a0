#include "png_file.h"

#include <zlib.h>

#include <fstream>
#include <sstream>

namespace {

uint32_t BigEndian(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

}  // namespace

Raster ReadCapturePng(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string file = text.str();
  Raster raster;
  if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    error = path + ": no PNG";
    return raster;
  }
  std::string packed;
  int depth = 0, type = 0;
  for (size_t at = 8; at + 12 <= file.size();) {
    uint32_t length = BigEndian(file, at);
    std::string kind = file.substr(at + 4, 4);
    if (kind == "IHDR") {
      raster.width = int(BigEndian(file, at + 8));
      raster.height = int(BigEndian(file, at + 12));
      depth = uint8_t(file[at + 16]);
      type = uint8_t(file[at + 17]);
    } else if (kind == "IDAT") {
      packed += file.substr(at + 8, length);
    }
    at += 12 + length;
  }
  if (depth != 4 || type != 3) {
    error = path + ": not a 4-bit palette PNG";
    return Raster();
  }
  size_t rowBytes = (size_t(raster.width) + 1) / 2;
  std::string rows(size_t(raster.height) * (rowBytes + 1), '\0');
  uLongf size = uLongf(rows.size());
  if (uncompress(reinterpret_cast<Bytef*>(rows.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                 uLong(packed.size())) != Z_OK ||
      size != rows.size()) {
    error = path + ": its picture does not unpack";
    return Raster();
  }
  raster.indices.resize(size_t(raster.width) * raster.height);
  for (int y = 0; y < raster.height; ++y) {
    const char* row = rows.data() + size_t(y) * (rowBytes + 1);
    if (row[0] != 0) {
      error = path + ": a filtered row, which the capture tool never writes";
      return Raster();
    }
    for (int x = 0; x < raster.width; ++x) {
      uint8_t pair = uint8_t(row[1 + x / 2]);
      raster.indices[size_t(y) * raster.width + x] = x % 2 ? pair & 15 : pair >> 4;
    }
  }
  return raster;
}
