// What a terminal must show of a picture in its text area, for the graphics tests: kitty shows the
// window's picture (window_pictures.h); sixel the same picture in the 16 colours, which this checks
// by the scaler's rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/pictures/page_raster.h"
#include "host/graphics/text_area.h"

// Empty when the shown text area is the raster in sixel's 16 colours: black outside the largest 4:3
// area above the last row of cells; inside it, a pixel within one source pixel shows that pixel's
// colour, one on a boundary the colour of one of the source pixels it covers. Colours compare as
// sixel carries them, in whole percents (55h comes back as 84). Else how many differ, the first where.
std::string SixelDifference(const std::vector<uint32_t>& shown, const Raster& raster, const TextArea& area);
