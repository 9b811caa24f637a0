// The picture at the shape of a PC monitor, sharp. A monitor showed every mode at 4:3, whatever its
// pixels: the picture takes the largest 4:3 area that fits the output, centred, with black bars on
// the other sides. Each output pixel takes the colours of the source pixels it covers, each in
// proportion to how much of it that pixel covers: at whole multiples every pixel is an exact copy
// (no blur), and between them only pixels on a boundary of two mix. The window and the MP4 frames
// scale this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/pictures/page_raster.h"

struct PictureArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// The 4:3 area of an output of that size (nothing for an output with no pixels).
PictureArea FitFourByThree(int outputWidth, int outputHeight);

// Where red, green and blue sit in a 32-bit pixel (the fourth byte is left 0).
struct PixelLayout {
  int redShift = 16, greenShift = 8, blueShift = 0;
};

class SharpScaler {
 public:
  SharpScaler() = default;
  SharpScaler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

  int SourceWidth() const { return sourceWidth_; }
  int SourceHeight() const { return sourceHeight_; }
  int TargetWidth() const { return int(columns_.size()); }

  // The target rows (or columns) [first, end) that source lines (or dots) [from, to) reach.
  struct Reach {
    int first, end;
  };
  Reach RowsReached(int firstLine, int endLine) const { return Reached(rows_, firstLine, endLine); }
  Reach ColumnsReached(int firstDot, int endDot) const { return Reached(columns_, firstDot, endDot); }

  // Target rows [firstRow, endRow) of the raster (of the source's size) scaled: row y goes to
  // out + (y - firstRow) * pitchPixels.
  void Scale(const Raster& raster, int firstRow, int endRow, uint32_t* out, size_t pitchPixels,
             PixelLayout layout = PixelLayout()) const {
    Scale(raster, Reach{firstRow, endRow}, Reach{0, TargetWidth()}, out, pitchPixels, layout);
  }
  // Only the target columns given of those rows: out is still where the first row's column 0 goes.
  void Scale(const Raster& raster, Reach rows, Reach columns, uint32_t* out, size_t pitchPixels,
             PixelLayout layout = PixelLayout()) const;

  // How much of one target pixel each source pixel along an axis covers: weights in 256ths that
  // add up to 256, for the source pixels first, first + 1, ...
  struct Span {
    int first;
    int count;
    uint32_t weightsAt;  // into weights_
  };

 private:
  static void Cover(int source, int target, std::vector<Span>& spans, std::vector<uint16_t>& weights);
  static Reach Reached(const std::vector<Span>& spans, int from, int to);

  int sourceWidth_ = 0, sourceHeight_ = 0;
  std::vector<Span> columns_, rows_;
  std::vector<uint16_t> weights_;
};
