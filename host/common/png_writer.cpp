#include "host/common/png_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void PutBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(value >> shift));
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBigEndian(out, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  PutBigEndian(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

}  // namespace

bool WritePng(const std::string& path, const Raster& raster, std::string& error) {
  std::string header;
  PutBigEndian(header, uint32_t(raster.width));
  PutBigEndian(header, uint32_t(raster.height));
  header += std::string("\x04\x03\x00\x00\x00", 5);  // 4 bits a pixel, palette, no interlace

  std::string palette;
  for (const Rgb& colour : VgaPalette) {
    palette.push_back(char(colour.red));
    palette.push_back(char(colour.green));
    palette.push_back(char(colour.blue));
  }

  size_t rowBytes = (size_t(raster.width) + 1) / 2;
  std::string scanlines;
  for (int y = 0; y < raster.height; ++y) {
    scanlines.push_back('\0');  // no filter
    for (size_t x = 0; x < rowBytes; ++x) {
      size_t at = size_t(y) * raster.width + 2 * x;
      uint8_t high = raster.indices[at];
      uint8_t low = 2 * x + 1 < size_t(raster.width) ? raster.indices[at + 1] : 0;
      scanlines.push_back(char((high << 4) | low));
    }
  }
  uLongf packedSize = compressBound(uLong(scanlines.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(scanlines.data()),
            uLong(scanlines.size()), 9);
  packed.resize(packedSize);

  std::string file = "\x89PNG\r\n\x1a\n";
  PutChunk(file, "IHDR", header);
  PutChunk(file, "PLTE", palette);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", "");

  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (std::fclose(out) != 0 || !written) {
    error = path + ": could not be written";
    return false;
  }
  return true;
}
