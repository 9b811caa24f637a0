// A PNG made through libpng, for every picture the hosts write as one: the capture tool's files (16
// colours of the VGA's palette at 4 bits a pixel) and kitty's pictures (24-bit colour, in memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/pictures/page_raster.h"

struct PngPicture {
  int width = 0, height = 0;
  // Each row's pixels, top row first: with a palette, 4 bits a pixel, the left one in the high half
  // of its byte; without, 3 bytes a pixel (red, green, blue).
  std::vector<const uint8_t*> rows;
  const Rgb* palette = nullptr;  // 16 colours, or none for 24-bit colour
  bool unfiltered = false;       // every row unfiltered, rather than libpng's choice of filter
  // Room for the whole compressed image, to have it in a single IDAT chunk (0: libpng's own chunks).
  size_t wholeImageRoom = 0;
};

// The picture at zlib's best compression, its bytes handed to write as libpng makes them. False when
// libpng stopped: it failed, or write returned false.
using PngBytesSink = std::function<bool(const uint8_t* bytes, size_t size)>;
bool EncodePng(const PngPicture& picture, const PngBytesSink& write);
