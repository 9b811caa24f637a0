#include "png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {

// A file's pixels as libpng gives them: a palette image's indices a byte each, or the colours as RGB.
struct PngPixels {
  int width = 0, height = 0, depth = 0, colourType = 0;
  std::vector<png_byte> bytes;  // the rows one after the other
  std::vector<png_bytep> rows;
};

void StopOnError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

// False, with libpng's reason, for a file it cannot read.
bool ReadPixels(std::FILE* in, bool indices, PngPixels& pixels, std::string& reason) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reason, StopOnError, IgnoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    reason = "out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, in);
  png_read_info(png, info);
  pixels.width = int(png_get_image_width(png, info));
  pixels.height = int(png_get_image_height(png, info));
  pixels.depth = png_get_bit_depth(png, info);
  pixels.colourType = png_get_color_type(png, info);
  if (indices) {
    png_set_packing(png);
  } else {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  pixels.bytes.resize(rowBytes * size_t(pixels.height));
  pixels.rows.resize(size_t(pixels.height));
  for (size_t y = 0; y < pixels.rows.size(); ++y) pixels.rows[y] = pixels.bytes.data() + y * rowBytes;
  png_read_image(png, pixels.rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool ReadFile(const std::string& path, bool indices, PngPixels& pixels, std::string& error) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    error = path + ": cannot be opened";
    return false;
  }
  std::string reason;
  bool read = ReadPixels(in, indices, pixels, reason);
  std::fclose(in);
  if (!read) error = path + ": no PNG that can be read (" + reason + ")";
  return read;
}

}  // namespace

Raster ReadCapturePng(const std::string& path, std::string& error) {
  PngPixels pixels;
  if (!ReadFile(path, true, pixels, error)) return Raster();
  if (pixels.depth != 4 || pixels.colourType != PNG_COLOR_TYPE_PALETTE) {
    error = path + ": not a 4-bit palette PNG";
    return Raster();
  }
  Raster raster;
  raster.width = pixels.width;
  raster.height = pixels.height;
  raster.indices.assign(pixels.bytes.begin(), pixels.bytes.end());
  return raster;
}

PngColours ReadPngColours(const std::string& path, std::string& error) {
  PngPixels pixels;
  PngColours colours;
  if (!ReadFile(path, false, pixels, error)) return colours;
  colours.width = pixels.width;
  colours.height = pixels.height;
  for (size_t at = 0; at + 2 < pixels.bytes.size(); at += 3)
    colours.pixels.push_back(Rgb{pixels.bytes[at], pixels.bytes[at + 1], pixels.bytes[at + 2]});
  return colours;
}
