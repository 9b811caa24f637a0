#include "window_pictures.h"

#include <cstdio>

#include "host/pictures/sharp_scale.h"

std::vector<uint32_t> ExpectedWindow(const Raster& raster, int width, int height) {
  std::vector<uint32_t> pixels(size_t(width) * height, 0);
  PictureArea area = FitFourByThree(width, height);
  SharpScaler scaler(raster.width, raster.height, area.width, area.height);
  scaler.Scale(raster, 0, area.height, pixels.data() + size_t(area.y) * width + area.x, size_t(width));
  return pixels;
}

std::string PictureDifference(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& expected, int width) {
  if (shown.size() != expected.size()) return "sizes differ";
  size_t differ = 0;
  std::string where;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == expected[i]) continue;
    if (++differ <= 5) {
      char text[96];
      std::snprintf(text, sizeof text, " (%zu,%zu) shows %06X, not %06X;", i % size_t(width), i / size_t(width),
                    shown[i], expected[i]);
      where += text;
    }
  }
  return differ == 0 ? std::string() : std::to_string(differ) + " pixels differ:" + where;
}
