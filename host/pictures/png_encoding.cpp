#include "host/pictures/png_encoding.h"

#include <png.h>

#include <csetjmp>

namespace {

[[noreturn]] void StopOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

void WriteToSink(png_structp png, png_bytep bytes, png_size_t size) {
  if (!(*static_cast<const PngBytesSink*>(png_get_io_ptr(png)))(bytes, size)) png_error(png, "write");
}
// Given, so that libpng never takes the sink for a FILE to flush.
void NothingToFlush(png_structp) {}

}  // namespace

bool EncodePng(const PngPicture& picture, const PngBytesSink& write) {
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
  png_set_write_fn(png, const_cast<PngBytesSink*>(&write), WriteToSink, NothingToFlush);
  png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), picture.palette ? 4 : 8,
               picture.palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (picture.palette) {
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
      const Rgb& colour = picture.palette[i];
      palette[i] = {colour.red, colour.green, colour.blue};
    }
    png_set_PLTE(png, info, palette, 16);
  }
  if (picture.unfiltered) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 9);
  if (picture.wholeImageRoom > 0) png_set_compression_buffer_size(png, picture.wholeImageRoom);
  png_set_rows(png, info, const_cast<png_bytepp>(picture.rows.data()));
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
