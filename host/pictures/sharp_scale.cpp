#include "host/pictures/sharp_scale.h"

#include <algorithm>

PictureArea FitFourByThree(int outputWidth, int outputHeight) {
  PictureArea area;
  if (outputWidth <= 0 || outputHeight <= 0) return area;
  if (int64_t(outputWidth) * 3 >= int64_t(outputHeight) * 4) {
    area.height = outputHeight;
    area.width = std::min(outputWidth, int((int64_t(outputHeight) * 4 + 1) / 3));
  } else {
    area.width = outputWidth;
    area.height = std::min(outputHeight, int((int64_t(outputWidth) * 3 + 2) / 4));
  }
  area.x = (outputWidth - area.width) / 2;
  area.y = (outputHeight - area.height) / 2;
  return area;
}

// Target pixel t covers source positions [t * source / target, (t + 1) * source / target). Worked in
// units of 1 / target of a source pixel, so that every boundary is a whole number.
void SharpScaler::Cover(int source, int target, std::vector<Span>& spans, std::vector<uint16_t>& weights) {
  spans.clear();
  for (int t = 0; t < target; ++t) {
    int64_t from = int64_t(t) * source, to = int64_t(t + 1) * source;  // in 1/target source pixels
    Span span{int(from / target), 0, uint32_t(weights.size())};
    int given = 0;
    for (int s = span.first; int64_t(s) * target < to; ++s) {
      int64_t start = std::max(from, int64_t(s) * target), end = std::min(to, int64_t(s + 1) * target);
      int weight = int((end - start) * 256 / source);
      weights.push_back(uint16_t(weight));
      given += weight;
      ++span.count;
    }
    // What rounding down left over goes to the source pixel that covers most.
    auto first = weights.begin() + span.weightsAt;
    *std::max_element(first, weights.end()) += uint16_t(256 - given);
    // A source pixel that covers nothing after rounding adds no work.
    while (span.count > 1 && weights.back() == 0) {
      weights.pop_back();
      --span.count;
    }
    while (span.count > 1 && weights[span.weightsAt] == 0) {
      weights.erase(weights.begin() + span.weightsAt);
      ++span.first;
      --span.count;
    }
    spans.push_back(span);
  }
}

SharpScaler::SharpScaler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight) {
  if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) return;
  Cover(sourceWidth, targetWidth, columns_, weights_);
  Cover(sourceHeight, targetHeight, rows_, weights_);
}

SharpScaler::Reach SharpScaler::Reached(const std::vector<Span>& spans, int from, int to) {
  auto reaches = [&](const Span& span) { return span.first < to && span.first + span.count > from; };
  int t = 0;
  while (t < int(spans.size()) && !reaches(spans[size_t(t)])) ++t;
  Reach reach{t, t};
  while (reach.end < int(spans.size()) && reaches(spans[size_t(reach.end)])) ++reach.end;
  return reach;
}

void SharpScaler::Scale(const Raster& raster, Reach rowReach, Reach columnReach, uint32_t* out, size_t pitchPixels,
                        PixelLayout layout) const {
  uint32_t plain[16];
  for (int i = 0; i < 16; ++i)
    plain[i] = uint32_t(VgaPalette[i].red) << layout.redShift | uint32_t(VgaPalette[i].green) << layout.greenShift |
               uint32_t(VgaPalette[i].blue) << layout.blueShift;
  const int firstRow = std::max(rowReach.first, 0), endRow = std::min(rowReach.end, int(rows_.size()));
  const size_t firstColumn = size_t(std::max(columnReach.first, 0));
  const size_t endColumn = size_t(std::max(std::min(columnReach.end, int(columns_.size())), 0));
  for (int y = firstRow; y < endRow; ++y) {
    const Span& row = rows_[size_t(y)];
    uint32_t* target = out + size_t(y - rowReach.first) * pitchPixels;
    for (size_t x = firstColumn; x < endColumn; ++x) {
      const Span& column = columns_[x];
      if (row.count == 1 && column.count == 1) {  // inside one source pixel: its colour as it is
        target[x] = plain[raster.indices[size_t(row.first) * raster.width + size_t(column.first)]];
        continue;
      }
      uint32_t red = 0, green = 0, blue = 0;
      for (int j = 0; j < row.count; ++j) {
        const uint8_t* line = &raster.indices[size_t(row.first + j) * raster.width];
        uint32_t rowWeight = weights_[row.weightsAt + uint32_t(j)];
        for (int i = 0; i < column.count; ++i) {
          uint32_t weight = rowWeight * weights_[column.weightsAt + uint32_t(i)];
          const Rgb& colour = VgaPalette[line[column.first + i]];
          red += colour.red * weight;
          green += colour.green * weight;
          blue += colour.blue * weight;
        }
      }
      target[x] = ((red + 32768) >> 16) << layout.redShift | ((green + 32768) >> 16) << layout.greenShift |
                  ((blue + 32768) >> 16) << layout.blueShift;
    }
  }
}
