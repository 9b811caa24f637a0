// The capture tool's PNG files read back: 4-bit palette images, as png_writer writes them.
#pragma once

#include <string>

#include "host/common/page_raster.h"

// The picture's palette indices; an empty raster, with error, for a file that is not one of ours.
Raster ReadCapturePng(const std::string& path, std::string& error);
