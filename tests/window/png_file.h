// PNG files read back through libpng: the capture tool's (4-bit palette images, as png_writer writes
// them) as palette indices, and any (DOSBox's screenshots) as colours.
#pragma once

#include <string>
#include <vector>

#include "host/pictures/page_raster.h"

// The picture's palette indices; an empty raster, with error, for a file that is not one of ours.
Raster ReadCapturePng(const std::string& path, std::string& error);

struct PngColours {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // row by row
};
// Any PNG's pixels at 8 bits a channel, without alpha; empty, with error, when it cannot be read.
PngColours ReadPngColours(const std::string& path, std::string& error);
