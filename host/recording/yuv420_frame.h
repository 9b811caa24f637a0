// The picture as H.264 video carries it: BT.709's luma and colour differences in TV range (luma
// 16-235, colour 16-240), the colour at half the resolution each way (4:2:0, each colour sample the
// mean of the two by two pixels it covers: the picture's dots are two pixels wide, so a sample
// holds one dot's colour across), the three planes one after another (I420). Converted here, a rectangle at a time,
// so that a change of a row costs a row's conversion and ffmpeg is handed frames it only encodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Yuv420Frame {
 public:
  // Even sizes; the picture starts black.
  Yuv420Frame(int width, int height);

  // Converts the pixels [left, right) x [top, bottom) of rgb (0xRRGGBB, pitch pixels a row, the
  // frame's size) and the colour samples they reach; the rest of rgb must be what was converted
  // before.
  void Convert(const uint32_t* rgb, size_t pitch, int left, int top, int right, int bottom);

  const uint8_t* Bytes() const { return planes_.data(); }
  size_t Size() const { return planes_.size(); }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_, height_;
  std::vector<uint8_t> planes_;  // luma, then Cb, then Cr
};
