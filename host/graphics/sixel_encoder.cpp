#include "host/graphics/sixel_encoder.h"

#include <sixel.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "host/pictures/page_raster.h"

namespace {

// Sixel scrolling on (DECSDM reset), so that an image is drawn at the cursor's cell.
const char SixelModes[] = "\x1b[?80l";

int AppendToString(char* bytes, int size, void* text) {
  static_cast<std::string*>(text)->append(bytes, size_t(size));
  return size;
}

// Whether an image that begins at cell first (of cells over pixels) has each of its cells drawn where
// the image holds it: the cells' places from there on, rounded down, less the first's, are the
// image's own cells' places rounded down.
bool DrawnInPlace(int first, int cells, const std::function<int(int)>& place) {
  int offset = place(first);
  for (int cell = 1; first + cell < cells; ++cell)
    if (place(first + cell) - place(cell) != offset) return false;
  return true;
}

int ImageStart(int cell, int cells, const std::function<int(int)>& place) {
  while (cell > 0 && !DrawnInPlace(cell, cells, place)) --cell;
  return cell;
}

// The cells a terminal gives an image of pixels: as many as its fractional cell fills, rounded up.
int CellsCovered(int pixels, int areaPixels, int cells) {
  return int(std::ceil(double(pixels) / (double(areaPixels) / double(cells))));
}

}  // namespace

std::string SixelEncoder::Encode(const std::vector<uint8_t>& indices, int width, int height) {
  std::string text;
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  if (SIXEL_FAILED(sixel_output_new(&output, AppendToString, &text, nullptr))) return std::string();
  if (SIXEL_FAILED(sixel_dither_new(&dither, 16, nullptr))) {
    sixel_output_unref(output);
    return std::string();
  }
  unsigned char palette[16 * 3];
  for (int i = 0; i < 16; ++i) {
    palette[i * 3] = VgaPalette[i].red;
    palette[i * 3 + 1] = VgaPalette[i].green;
    palette[i * 3 + 2] = VgaPalette[i].blue;
  }
  sixel_dither_set_palette(dither, palette);
  sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  sixel_output_set_8bit_availability(output, 0);  // ESC P and ESC \, which every terminal reads
  sixel_output_set_palette_type(output, SIXEL_PALETTETYPE_RGB);
  sixel_output_set_encode_policy(output, SIXEL_ENCODEPOLICY_SIZE);
  SIXELSTATUS status = sixel_encode(const_cast<unsigned char*>(indices.data()), width, height, 8, dither, output);
  sixel_dither_unref(dither);
  sixel_output_unref(output);
  return SIXEL_FAILED(status) ? std::string() : text;
}

SixelEncoder::CellImage SixelEncoder::ImageOf(PixelRect rect, const TextArea& area) {
  if (rect.Empty() || !area.Usable()) return CellImage();
  auto columnX = [&](int column) { return area.ColumnX(column); };
  auto rowY = [&](int row) { return area.RowY(row); };
  int column = ImageStart(area.ColumnAt(std::max(rect.x, 0)), area.columns, columnX);
  int row = ImageStart(area.RowAt(std::max(rect.y, 0)), area.rows, rowY);
  int endColumn = area.ColumnAt(rect.x + rect.width - 1) + 1, endRow = area.RowAt(rect.y + rect.height - 1) + 1;
  return CellsImage(column, endColumn, row, endRow, area);
}

SixelEncoder::CellImage SixelEncoder::CellsImage(int column, int endColumn, int row, int endRow, const TextArea& area) {
  CellImage image;
  image.column = column;
  image.row = row;
  image.endColumn = endColumn;
  image.endRow = endRow;
  int x = area.ColumnX(column), y = area.RowY(row);
  image.pixels = {x, y, area.ColumnX(endColumn) - x, area.RowY(endRow) - y};
  // An image a rounding error longer than its cells would take the next cell's picture away, or
  // reach the last row and scroll: a pixel shorter, it stays in its cells. (The last column has no
  // next cell: the terminal cuts an image there.)
  if (endColumn < area.columns && CellsCovered(image.pixels.width, area.Width(), area.columns) > endColumn - column)
    --image.pixels.width;
  if (CellsCovered(image.pixels.height, area.Height(), area.rows) > endRow - row) --image.pixels.height;
  return image;
}

void SixelEncoder::SendWhole(const TerminalPicture& picture, std::string& out) {
  out += SixelModes;
  SendPart(picture, picture.Placement(), out);
}

void SixelEncoder::SendPart(const TerminalPicture& picture, PixelRect part, std::string& out) {
  const TextArea& area = picture.Area();
  CellImage image = ImageOf(part, area);
  if (image.pixels.Empty()) return;
  if (int64_t(image.pixels.width) * image.pixels.height <= BandPixels) {
    Send(picture, image, out);
    return;
  }
  auto rowY = [&](int row) { return area.RowY(row); };
  const int64_t width = image.pixels.width;
  for (int row = image.row; row < image.endRow;) {
    int end = row + 1;
    while (end < image.endRow && width * (area.RowY(end + 1) - area.RowY(row)) <= BandPixels) ++end;
    int inPlace = end;
    while (end < image.endRow && inPlace > row + 1 && !DrawnInPlace(inPlace, area.rows, rowY)) --inPlace;
    if (end < image.endRow && DrawnInPlace(inPlace, area.rows, rowY)) end = inPlace;
    Send(picture, CellsImage(image.column, image.endColumn, row, end, area), out);
    row = end;
  }
}

void SixelEncoder::Send(const TerminalPicture& picture, const CellImage& image, std::string& out) {
  if (image.pixels.Empty()) return;
  picture.Indices(image.pixels, indices_);
  char position[32];
  std::snprintf(position, sizeof position, "\x1b[%d;%dH", image.row + 1, image.column + 1);
  out += position;
  out += Encode(indices_, image.pixels.width, image.pixels.height);
  Spill(out);
}

// Nothing to take back: the mode set is the one terminals start in, and leaving the alternate screen
// takes the pictures with it. The screen cleared, for a front end that stays on it.
std::string SixelEncoder::Finish() const { return "\x1b[2J"; }

std::unique_ptr<PictureEncoder> MakeSixelEncoder() { return std::make_unique<SixelEncoder>(); }
