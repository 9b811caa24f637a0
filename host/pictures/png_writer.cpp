#include "host/pictures/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace {

[[noreturn]] void StopOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

void WriteToFile(png_structp png, png_bytep bytes, png_size_t size) {
  if (!static_cast<OutputFile*>(png_get_io_ptr(png))->Write(bytes, size)) png_error(png, "write");
}
void NothingToFlush(png_structp) {}

// The rows through libpng: 4 bits a pixel with the VGA palette, no filter, no interlace, at zlib's
// level 9 in a single IDAT chunk. False when libpng stops (writing failed).
bool WriteRows(OutputFile& out, const Raster& raster, png_bytepp rows, size_t imageBytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, StopOnError, IgnoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, WriteToFile, NothingToFlush);
  png_set_IHDR(png, info, png_uint_32(raster.width), png_uint_32(raster.height), 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = {VgaPalette[i].red, VgaPalette[i].green, VgaPalette[i].blue};
  png_set_PLTE(png, info, palette, 16);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 9);
  // Room for the whole compressed image, which deflate keeps within its size plus a little: one chunk.
  png_set_compression_buffer_size(png, imageBytes + imageBytes / 8 + 1024);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(OutputFile& out, const Raster& raster) {
  size_t rowBytes = (size_t(raster.width) + 1) / 2;
  std::vector<png_byte> packed(rowBytes * size_t(raster.height));
  std::vector<png_bytep> rows(size_t(raster.height));
  for (int y = 0; y < raster.height; ++y) {
    png_bytep row = packed.data() + size_t(y) * rowBytes;
    rows[size_t(y)] = row;
    for (size_t x = 0; x < rowBytes; ++x) {
      size_t at = size_t(y) * raster.width + 2 * x;
      uint8_t high = raster.indices[at];
      uint8_t low = 2 * x + 1 < size_t(raster.width) ? raster.indices[at + 1] : 0;
      row[x] = png_byte((high << 4) | low);
    }
  }
  if (WriteRows(out, raster, rows.data(), packed.size() + rows.size())) return true;
  out.Fail("libpng could not make the picture");  // when no write failed before
  return false;
}
