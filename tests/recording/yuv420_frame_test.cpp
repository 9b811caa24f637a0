// The MP4's frames as H.264 takes them: the palette's colours at BT.709's levels in TV range,
// rounded to the nearest (ffmpeg's own conversion comes within a step of them), and a rectangle converted alone, edges that share colour
// samples with the pixels beside it included, as the whole picture converted would be.
#include "host/recording/yuv420_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Levels {
  int luma, blue, red;
};

Levels LevelsOf(uint32_t colour) {
  Yuv420Frame frame(2, 2);
  std::vector<uint32_t> pixels(4, colour);
  frame.Convert(pixels.data(), 2, 0, 0, 2, 2);
  return {frame.Bytes()[0], frame.Bytes()[4], frame.Bytes()[5]};
}

TEST(Yuv420Frame, ThePalettesColoursHaveBt709sLevelsInTvRange) {
  const struct {
    uint32_t colour;
    Levels levels;
  } cases[] = {
      {0x000000, {16, 128, 128}},  {0xFFFFFF, {235, 128, 128}}, {0xAAAAAA, {162, 128, 128}},
      {0xAA00AA, {58, 186, 196}},  {0x0000AA, {27, 203, 121}},  {0xFF5555, {120, 111, 203}},
      {0x55FF55, {193, 70, 60}},   {0xFFFF55, {224, 53, 135}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.colour);
    Levels got = LevelsOf(c.colour);
    EXPECT_EQ(got.luma, c.levels.luma);
    EXPECT_EQ(got.blue, c.levels.blue);
    EXPECT_EQ(got.red, c.levels.red);
  }
}

TEST(Yuv420Frame, ARectangleConvertedAloneIsWhatTheWholePictureGives) {
  const int width = 16, height = 10;
  std::vector<uint32_t> before(size_t(width) * height), after;
  for (size_t i = 0; i < before.size(); ++i) before[i] = uint32_t(i * 0x0A1B2C) & 0xFFFFFF;
  after = before;
  // Odd edges: the colour samples on them take pixels from both sides.
  const int left = 3, top = 1, right = 12, bottom = 8;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) after[size_t(y) * width + size_t(x)] = 0xAA00AA ^ uint32_t(x * 0x1111 + y);

  Yuv420Frame changed(width, height), whole(width, height);
  changed.Convert(before.data(), width, 0, 0, width, height);
  changed.Convert(after.data(), width, left, top, right, bottom);
  whole.Convert(after.data(), width, 0, 0, width, height);
  ASSERT_EQ(changed.Size(), size_t(width) * height * 3 / 2);
  for (size_t i = 0; i < whole.Size(); ++i) ASSERT_EQ(changed.Bytes()[i], whole.Bytes()[i]) << "byte " << i;
}

}  // namespace
