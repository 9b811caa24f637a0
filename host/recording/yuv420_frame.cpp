#include "host/recording/yuv420_frame.h"

#include <algorithm>

namespace {

// BT.709's weights of red and blue in luma.
constexpr double Kr = 0.2126, Kb = 0.0722, Kg = 1 - Kr - Kb;

// A level's weights of red, green and blue (0-255 each) in 65536ths, for the whole numbers that
// make a frame fast to convert.
struct Weights {
  int red, green, blue;
};

constexpr int Fixed(double value) { return int(value * 65536 + (value < 0 ? -0.5 : 0.5)); }

// Luma in TV range: 219 steps over black to white.
constexpr Weights LumaWeights = {Fixed(219 * Kr / 255), Fixed(219 * Kg / 255), Fixed(219 * Kb / 255)};
// The colour differences: 224 steps over the whole swing of blue (red) less luma.
constexpr double BlueScale = 224 / (2 * (1 - Kb)) / 255, RedScale = 224 / (2 * (1 - Kr)) / 255;
constexpr Weights BlueWeights = {Fixed(-Kr * BlueScale), Fixed(-Kg * BlueScale), Fixed((1 - Kb) * BlueScale)};
constexpr Weights RedWeights = {Fixed((1 - Kr) * RedScale), Fixed(-Kg * RedScale), Fixed(-Kb * RedScale)};

// The level, around base, of channels that are the sum of 2^sumBits pixels' (one, or four).
uint8_t Level(const Weights& weights, int red, int green, int blue, int base, int sumBits) {
  const int shift = 16 + sumBits;
  int scaled = weights.red * red + weights.green * green + weights.blue * blue;
  return uint8_t(std::clamp(base + ((scaled + (1 << (shift - 1))) >> shift), 0, 255));
}

int Red(uint32_t pixel) { return int((pixel >> 16) & 0xFF); }
int Green(uint32_t pixel) { return int((pixel >> 8) & 0xFF); }
int Blue(uint32_t pixel) { return int(pixel & 0xFF); }

}  // namespace

Yuv420Frame::Yuv420Frame(int width, int height) : width_(width), height_(height) {
  const size_t luma = size_t(width) * size_t(height);
  planes_.assign(luma + luma / 2, 128);
  std::fill(planes_.begin(), planes_.begin() + std::ptrdiff_t(luma), uint8_t(16));  // black
}

void Yuv420Frame::Convert(const uint32_t* rgb, size_t pitch, int left, int top, int right, int bottom) {
  left = std::max(left, 0), top = std::max(top, 0);
  right = std::min(right, width_), bottom = std::min(bottom, height_);
  if (left >= right || top >= bottom) return;
  uint8_t* luma = planes_.data();
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      uint32_t pixel = rgb[size_t(y) * pitch + size_t(x)];
      luma[size_t(y) * size_t(width_) + size_t(x)] = Level(LumaWeights, Red(pixel), Green(pixel), Blue(pixel), 16, 0);
    }
  }

  // A colour sample (cx, cy) is the mean of the two by two pixels it covers.
  const int colourWidth = width_ / 2, colourHeight = height_ / 2;
  uint8_t* blue = luma + size_t(width_) * size_t(height_);
  uint8_t* red = blue + size_t(colourWidth) * size_t(colourHeight);
  for (int cy = top / 2; cy <= (bottom - 1) / 2; ++cy) {
    for (int cx = left / 2; cx <= (right - 1) / 2; ++cx) {
      int reds = 0, greens = 0, blues = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          uint32_t pixel = rgb[size_t(2 * cy + dy) * pitch + size_t(2 * cx + dx)];
          reds += Red(pixel), greens += Green(pixel), blues += Blue(pixel);
        }
      blue[size_t(cy) * size_t(colourWidth) + size_t(cx)] = Level(BlueWeights, reds, greens, blues, 128, 2);
      red[size_t(cy) * size_t(colourWidth) + size_t(cx)] = Level(RedWeights, reds, greens, blues, 128, 2);
    }
  }
}
