#include "host/graphics/sixel_encoder.h"

#include <sixel.h>

#include <algorithm>
#include <cstdio>

#include "host/common/page_raster.h"

namespace {

// Sixel scrolling on (DECSDM reset), so that an image is drawn at the cursor's cell.
const char SixelModes[] = "\x1b[?80l";

int AppendToString(char* bytes, int size, void* text) {
  static_cast<std::string*>(text)->append(bytes, size_t(size));
  return size;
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

PixelRect SixelEncoder::ToCells(PixelRect rect, const TextArea& area) {
  int firstColumn = std::max(rect.x / area.cellWidth, 0);
  int endColumn = std::min((rect.x + rect.width + area.cellWidth - 1) / area.cellWidth, area.columns);
  int firstRow = std::max(rect.y / area.cellHeight, 0);
  int endRow = std::min((rect.y + rect.height + area.cellHeight - 1) / area.cellHeight, area.rows);
  return {firstColumn * area.cellWidth, firstRow * area.cellHeight, (endColumn - firstColumn) * area.cellWidth,
          (endRow - firstRow) * area.cellHeight};
}

void SixelEncoder::SendWhole(const TerminalPicture& picture, std::string& out) {
  out += SixelModes;
  SendPart(picture, picture.Placement(), out);
}

void SixelEncoder::SendPart(const TerminalPicture& picture, PixelRect part, std::string& out) {
  const TextArea& area = picture.Area();
  PixelRect cells = ToCells(part, area);
  if (cells.Empty()) return;
  picture.Indices(cells, indices_);
  char position[32];
  std::snprintf(position, sizeof position, "\x1b[%d;%dH", cells.y / area.cellHeight + 1, cells.x / area.cellWidth + 1);
  out += position;
  out += Encode(indices_, cells.width, cells.height);
}

// Nothing to take back: the mode set is the one terminals start in, and leaving the alternate screen
// takes the pictures with it. The screen cleared, for a front end that stays on it.
std::string SixelEncoder::Finish() const { return "\x1b[2J"; }

std::unique_ptr<PictureEncoder> MakeSixelEncoder() { return std::make_unique<SixelEncoder>(); }
