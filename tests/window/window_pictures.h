// What the window must show for a picture: the rasteriser's pixels scaled sharp to the largest 4:3
// area of the window, centred, black around it; and a comparison that names the first pixels that
// differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/pictures/page_raster.h"

std::vector<uint32_t> ExpectedWindow(const Raster& raster, int width, int height);

// Empty when the two are the same; else how many pixels differ and where the first few are.
std::string PictureDifference(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& expected, int width);
