#include "host/pictures/png_writer.h"

#include <vector>

#include "host/pictures/png_encoding.h"

// 4 bits a pixel with the VGA palette, no filter, no interlace, at zlib's level 9 in a single IDAT
// chunk.
bool WritePng(OutputFile& out, const Raster& raster) {
  size_t rowBytes = (size_t(raster.width) + 1) / 2;
  std::vector<uint8_t> packed(rowBytes * size_t(raster.height));
  PngPicture picture;
  picture.width = raster.width;
  picture.height = raster.height;
  picture.palette = VgaPalette;
  picture.unfiltered = true;
  for (int y = 0; y < raster.height; ++y) {
    uint8_t* row = packed.data() + size_t(y) * rowBytes;
    picture.rows.push_back(row);
    for (size_t x = 0; x < rowBytes; ++x) {
      size_t at = size_t(y) * raster.width + 2 * x;
      uint8_t high = raster.indices[at];
      uint8_t low = 2 * x + 1 < size_t(raster.width) ? raster.indices[at + 1] : 0;
      row[x] = uint8_t((high << 4) | low);
    }
  }
  // Deflate keeps the compressed image within its size (a filter byte a row included) plus a little.
  size_t imageBytes = packed.size() + picture.rows.size();
  picture.wholeImageRoom = imageBytes + imageBytes / 8 + 1024;
  if (EncodePng(picture, [&out](const uint8_t* bytes, size_t size) { return out.Write(bytes, size); })) return true;
  out.Fail("libpng could not make the picture");  // when no write failed before
  return false;
}
