// The picture at 4:3, sharp: where it sits in an output, whole multiples copied exactly, the mix
// between them only on boundaries and by how much each source pixel covers, and a part scaled anew
// after a change giving what the whole picture scaled gives.
#include "host/pictures/sharp_scale.h"

#include <gtest/gtest.h>

#include <random>

namespace {

uint32_t Colour(int index) {
  const Rgb& c = VgaPalette[index];
  return uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
}

Raster MakeRaster(int width, int height, std::vector<uint8_t> indices) {
  Raster raster;
  raster.width = width;
  raster.height = height;
  raster.indices = std::move(indices);
  return raster;
}

std::vector<uint32_t> ScaleWhole(const Raster& raster, int width, int height) {
  std::vector<uint32_t> out(size_t(width) * height, 0xDEADBEEF);
  SharpScaler(raster.width, raster.height, width, height).Scale(raster, 0, height, out.data(), size_t(width));
  return out;
}

TEST(SharpScale, TheLargestFourByThreeAreaCentred) {
  struct Case {
    int width, height;
    PictureArea area;
  };
  const Case cases[] = {
      {1067, 800, {0, 0, 1067, 800}},    {1280, 1024, {0, 32, 1280, 960}}, {1920, 1080, {240, 0, 1440, 1080}},
      {800, 300, {200, 0, 400, 300}},    {300, 800, {0, 287, 300, 225}},   {4, 3, {0, 0, 4, 3}},
      {1, 1, {0, 0, 1, 1}},              {0, 600, {0, 0, 0, 0}},           {-5, 10, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    PictureArea area = FitFourByThree(c.width, c.height);
    EXPECT_EQ(area.x, c.area.x) << c.width << "x" << c.height;
    EXPECT_EQ(area.y, c.area.y) << c.width << "x" << c.height;
    EXPECT_EQ(area.width, c.area.width) << c.width << "x" << c.height;
    EXPECT_EQ(area.height, c.area.height) << c.width << "x" << c.height;
  }
}

TEST(SharpScale, WholeMultiplesAreExactCopies) {
  Raster raster = MakeRaster(3, 2, {1, 2, 3, 4, 5, 6});
  std::vector<uint32_t> out = ScaleWhole(raster, 6, 6);  // twice as wide, three times as tall
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(out[size_t(y) * 6 + x], Colour(raster.indices[size_t(y / 3) * 3 + x / 2])) << x << "," << y;
}

TEST(SharpScale, BetweenMultiplesOnlyBoundariesMixByCoverage) {
  struct Case {
    const char* name;
    Raster raster;
    int width;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      // 1.5 times: the middle pixel covers a third of each source pixel, so half and half.
      {"black and white at 1.5", MakeRaster(2, 1, {0, 15}), 3, {0x000000, 0x808080, 0xFFFFFF}},
      // 2.5 times: the third pixel covers half of each.
      {"blue and green at 2.5", MakeRaster(2, 1, {1, 2}), 5, {0x0000AA, 0x0000AA, 0x005555, 0x00AA00, 0x00AA00}},
      // Half as wide: every pixel mixes two.
      {"stripes at 0.5", MakeRaster(4, 1, {0, 15, 0, 15}), 2, {0x808080, 0x808080}},
      {"one colour at 0.7", MakeRaster(10, 1, std::vector<uint8_t>(10, 4)), 7, std::vector<uint32_t>(7, 0xAA0000)},
      {"a whole row in one pixel: its average", MakeRaster(4, 1, {0, 15, 15, 0}), 1, {0x808080}},
  };
  for (const Case& c : cases) EXPECT_EQ(ScaleWhole(c.raster, c.width, 1), c.expected) << c.name;
  // A window shrunk to almost nothing still gets a picture, and a blank one with no room none.
  Raster screen = MakeRaster(720, 400, std::vector<uint8_t>(720 * 400, 1));
  EXPECT_EQ(ScaleWhole(screen, 1, 1), std::vector<uint32_t>{0x0000AA});
  EXPECT_EQ(ScaleWhole(screen, 3, 2), std::vector<uint32_t>(6, 0x0000AA));
  EXPECT_EQ(SharpScaler(720, 400, 0, 0).TargetWidth(), 0);
}

TEST(SharpScale, APartScaledAnewAfterAChangeGivesTheWholePicture) {
  struct Case {
    int width, height;  // of the target
    int firstLine, endLine, firstDot, endDot;
  };
  const Case cases[] = {{1067, 800, 384, 400, 0, 720},  {1067, 800, 0, 16, 711, 720}, {720, 540, 150, 166, 9, 18},
                        {1440, 1080, 199, 200, 0, 1}, {533, 300, 48, 64, 100, 300},  {300, 225, 0, 400, 0, 720},
                        {1067, 800, 96, 128, 360, 369}};
  std::mt19937 random(7);
  for (const Case& c : cases) {
    std::vector<uint8_t> indices(720 * 400);
    for (uint8_t& index : indices) index = uint8_t(random() % 16);
    Raster raster = MakeRaster(720, 400, indices);
    SharpScaler scaler(720, 400, c.width, c.height);
    std::vector<uint32_t> kept = ScaleWhole(raster, c.width, c.height);
    for (int line = c.firstLine; line < c.endLine; ++line)
      for (int x = c.firstDot; x < c.endDot; ++x) raster.indices[size_t(line) * 720 + x] = uint8_t(random() % 16);
    SharpScaler::Reach rows = scaler.RowsReached(c.firstLine, c.endLine);
    SharpScaler::Reach columns = scaler.ColumnsReached(c.firstDot, c.endDot);
    scaler.Scale(raster, rows, columns, kept.data() + size_t(rows.first) * c.width, size_t(c.width));
    EXPECT_EQ(kept, ScaleWhole(raster, c.width, c.height)) << c.width << "x" << c.height << ", lines " << c.firstLine
                                                           << "-" << c.endLine << ", dots " << c.firstDot << "-" << c.endDot;
  }
}

}  // namespace
