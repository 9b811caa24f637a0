#include "host/web/web_picture.h"

#include <algorithm>

#include "host/web/web_imports.h"

bool WebPicture::Show(const DisplayState& display) {
  PictureChange change = tracker_.Update(display);
  if (!change.Any()) return false;
  if (change.whole) {
    raster_ = DrawDisplay(display);
    rgba_.assign(size_t(raster_.width) * size_t(raster_.height) * 4, 0);
    HandOver(0, raster_.height - 1);
    return true;
  }
  RedrawRows(display, change.firstRow, change.lastRow, raster_);
  HandOver(change.firstRow * display.glyphHeight, std::min((change.lastRow + 1) * display.glyphHeight, raster_.height) - 1);
  return true;
}

void WebPicture::HandOver(int firstLine, int lastLine) {
  if (lastLine < firstLine) return;
  size_t first = size_t(firstLine) * size_t(raster_.width), end = size_t(lastLine + 1) * size_t(raster_.width);
  for (size_t i = first; i < end; ++i) {
    const Rgb& colour = VgaPalette[raster_.indices[i]];
    uint8_t* pixel = &rgba_[i * 4];
    pixel[0] = colour.red;
    pixel[1] = colour.green;
    pixel[2] = colour.blue;
    pixel[3] = 255;
  }
  PageShowPicture(rgba_.data(), raster_.width, raster_.height, firstLine, lastLine);
}
