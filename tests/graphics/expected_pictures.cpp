#include "expected_pictures.h"

#include <algorithm>
#include <cstdlib>

#include "host/pictures/sharp_scale.h"

namespace {

bool SameInPercents(uint32_t shown, uint32_t colour) {
  for (int shift : {16, 8, 0})
    if (std::abs(int((shown >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) > 2) return false;
  return true;
}

uint32_t ColourOf(uint8_t index) {
  const Rgb& c = VgaPalette[index];
  return uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
}

// Whether the pixel may show that colour: one of the source pixels [t * S / T, (t + 1) * S / T) of
// the target pixel on each axis.
bool Allowed(uint32_t shown, const Raster& raster, const PictureArea& place, int x, int y) {
  int64_t tx = x - place.x, ty = y - place.y;
  int firstDot = int(tx * raster.width / place.width);
  int endDot = int(((tx + 1) * raster.width + place.width - 1) / place.width);
  int firstLine = int(ty * raster.height / place.height);
  int endLine = int(((ty + 1) * raster.height + place.height - 1) / place.height);
  for (int line = firstLine; line < endLine; ++line)
    for (int dot = firstDot; dot < endDot; ++dot)
      if (SameInPercents(shown, ColourOf(raster.indices[size_t(line) * size_t(raster.width) + size_t(dot)]))) return true;
  return false;
}

}  // namespace

std::string SixelDifference(const std::vector<uint32_t>& shown, const Raster& raster, const TextArea& area) {
  if (shown.size() != size_t(area.Width()) * size_t(area.Height())) return "sizes differ";
  PictureArea place = FitFourByThree(area.Width(), area.RowY(area.rows - 1));
  size_t wrong = 0;
  std::string where;
  for (int y = 0; y < area.Height(); ++y)
    for (int x = 0; x < area.Width(); ++x) {
      uint32_t pixel = shown[size_t(y) * size_t(area.Width()) + size_t(x)];
      bool inside = x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
      if (inside ? Allowed(pixel, raster, place, x, y) : SameInPercents(pixel, 0)) continue;
      if (++wrong <= 3) where += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
  return wrong == 0 ? std::string() : std::to_string(wrong) + " pixels differ, first at" + where;
}
