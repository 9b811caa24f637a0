#include "host/graphics/terminal_picture.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs of changed cells closer than this are sent as one: a rectangle's own bytes (its command, its
// palette) cost more than the few unchanged cells between them.
const int MergeGapCells = 2;

// The source pixel that covers most of each of target pixels: the one under its centre.
std::vector<int> Nearest(int source, int target) {
  std::vector<int> nearest(size_t(std::max(target, 0)));
  for (int t = 0; t < target; ++t)
    nearest[size_t(t)] = std::min(int((int64_t(2 * t + 1) * source) / (int64_t(2) * target)), source - 1);
  return nearest;
}

// Lines [first, end) of a raster, kept to compare with what is drawn over them.
struct Lines {
  int first, width;
  const std::vector<uint8_t>& indices;
  const uint8_t* Line(int line) const { return &indices[size_t(line - first) * size_t(width)]; }
};

bool CellDiffers(const Lines& before, const Raster& now, int firstLine, int endLine, int firstDot, int endDot) {
  for (int line = firstLine; line < endLine; ++line)
    if (std::memcmp(before.Line(line) + firstDot, &now.indices[size_t(line) * now.width + size_t(firstDot)],
                    size_t(endDot - firstDot)) != 0)
      return true;
  return false;
}

// A rectangle of source pixels: dots [firstDot, endDot), lines [firstLine, endLine).
struct SourceRect {
  int firstDot, endDot, firstLine, endLine;
};

}  // namespace

void TerminalPicture::SetArea(const TextArea& area, int freeRows) {
  area_ = area;
  freeRows_ = freeRows;
  Rescale();
  tracker_.Forget();
}

void TerminalPicture::Rescale() {
  int height = area_.RowY(area_.rows - freeRows_);
  placement_ = area_.Usable() && height > 0 ? FitFourByThree(area_.Width(), height) : PictureArea();
  scaler_ = SharpScaler(raster_.width, raster_.height, placement_.width, placement_.height);
  sourceColumn_ = Nearest(raster_.width, placement_.width);
  sourceRow_ = Nearest(raster_.height, placement_.height);
}

TerminalPicture::Update TerminalPicture::Take(const DisplayState& display) {
  Update update;
  PictureChange change = tracker_.Update(display);
  if (!change.Any()) return update;
  if (change.whole) {
    raster_ = DrawDisplay(display);
    if (raster_.width != scaler_.SourceWidth() || raster_.height != scaler_.SourceHeight()) Rescale();
    update.whole = true;
    return update;
  }
  int firstLine = std::min(change.firstRow * display.glyphHeight, raster_.height);
  int endLine = std::min((change.lastRow + 1) * display.glyphHeight, raster_.height);
  std::vector<uint8_t> before(raster_.indices.begin() + ptrdiff_t(firstLine) * raster_.width,
                              raster_.indices.begin() + ptrdiff_t(endLine) * raster_.width);
  RedrawRows(display, change.firstRow, change.lastRow, raster_);
  if (placement_.width && placement_.height) update.parts = ChangedParts(change, display, firstLine, before);
  return update;
}

std::vector<PixelRect> TerminalPicture::ChangedParts(const PictureChange& change, const DisplayState& display,
                                                     int firstKeptLine, const std::vector<uint8_t>& kept) const {
  Lines before{firstKeptLine, raster_.width, kept};
  std::vector<SourceRect> rects;
  size_t rowStart = 0;  // the first of the rectangles of the row above
  for (int row = change.firstRow; row <= change.lastRow; ++row) {
    int firstLine = row * display.glyphHeight, endLine = std::min(firstLine + display.glyphHeight, raster_.height);
    if (firstLine >= endLine) break;
    std::vector<SourceRect> runs;
    for (int column = change.firstColumn; column <= change.lastColumn; ++column) {
      int firstDot = column * display.cellWidth, endDot = std::min(firstDot + display.cellWidth, raster_.width);
      if (firstDot >= endDot || !CellDiffers(before, raster_, firstLine, endLine, firstDot, endDot)) continue;
      if (!runs.empty() && firstDot - runs.back().endDot <= MergeGapCells * display.cellWidth)
        runs.back().endDot = endDot;
      else
        runs.push_back({firstDot, endDot, firstLine, endLine});
    }
    // The same runs as the row above: one rectangle for both.
    bool same = !runs.empty() && rects.size() - rowStart == runs.size();
    for (size_t i = 0; same && i < runs.size(); ++i)
      same = rects[rowStart + i].firstDot == runs[i].firstDot && rects[rowStart + i].endDot == runs[i].endDot &&
             rects[rowStart + i].endLine == firstLine;
    if (same) {
      for (size_t i = 0; i < runs.size(); ++i) rects[rowStart + i].endLine = endLine;
      continue;
    }
    rowStart = rects.size();
    rects.insert(rects.end(), runs.begin(), runs.end());
  }
  std::vector<PixelRect> parts;
  for (const SourceRect& rect : rects) {
    PixelRect part = TargetOf(rect.firstLine, rect.endLine, rect.firstDot, rect.endDot);
    if (!part.Empty()) parts.push_back(part);
  }
  return parts;
}

PixelRect TerminalPicture::TargetOf(int firstLine, int endLine, int firstDot, int endDot) const {
  SharpScaler::Reach rows = scaler_.RowsReached(firstLine, endLine);
  SharpScaler::Reach columns = scaler_.ColumnsReached(firstDot, endDot);
  return {placement_.x + columns.first, placement_.y + rows.first, columns.end - columns.first, rows.end - rows.first};
}

void TerminalPicture::Colours(PixelRect rect, std::vector<uint8_t>& rgb) const {
  rgb.assign(size_t(std::max(rect.width, 0)) * size_t(std::max(rect.height, 0)) * 3, 0);
  int firstColumn = std::max(rect.x, placement_.x) - placement_.x;
  int endColumn = std::min(rect.x + rect.width, placement_.x + placement_.width) - placement_.x;
  if (raster_.indices.empty() || endColumn <= firstColumn) return;
  std::vector<uint32_t> row(size_t(placement_.width));
  for (int y = std::max(rect.y, placement_.y); y < std::min(rect.y + rect.height, placement_.y + placement_.height); ++y) {
    int line = y - placement_.y;
    scaler_.Scale(raster_, SharpScaler::Reach{line, line + 1}, SharpScaler::Reach{firstColumn, endColumn}, row.data(),
                  row.size());
    uint8_t* out = &rgb[(size_t(y - rect.y) * size_t(rect.width) + size_t(placement_.x + firstColumn - rect.x)) * 3];
    for (int column = firstColumn; column < endColumn; ++column) {
      uint32_t pixel = row[size_t(column)];
      *out++ = uint8_t(pixel >> 16);
      *out++ = uint8_t(pixel >> 8);
      *out++ = uint8_t(pixel);
    }
  }
}

void TerminalPicture::Indices(PixelRect rect, std::vector<uint8_t>& indices) const {
  indices.assign(size_t(std::max(rect.width, 0)) * size_t(std::max(rect.height, 0)), 0);
  if (raster_.indices.empty()) return;
  for (int y = std::max(rect.y, placement_.y); y < std::min(rect.y + rect.height, placement_.y + placement_.height); ++y) {
    const uint8_t* line = &raster_.indices[size_t(sourceRow_[size_t(y - placement_.y)]) * size_t(raster_.width)];
    uint8_t* out = &indices[size_t(y - rect.y) * size_t(rect.width)];
    for (int x = std::max(rect.x, placement_.x); x < std::min(rect.x + rect.width, placement_.x + placement_.width); ++x)
      out[x - rect.x] = line[sourceColumn_[size_t(x - placement_.x)]];
  }
}
