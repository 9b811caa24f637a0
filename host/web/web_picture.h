// The picture for the page's canvas: drawn by the one rasteriser, only what changed, handed over as
// RGBA lines in the real palette.
#pragma once

#include <cstdint>
#include <vector>

#include "host/pictures/page_raster.h"
#include "host/pictures/picture_changes.h"

class WebPicture {
 public:
  // True when the picture changed.
  bool Show(const DisplayState& display);

 private:
  void HandOver(int firstLine, int lastLine);

  PictureTracker tracker_;
  Raster raster_;
  std::vector<uint8_t> rgba_;
};
