// DEC sixel through Debian's libsixel. Sixel draws from the top left corner of the cell the cursor
// is on, so every rectangle is grown outward to whole cells of the terminal and those cells' worth
// of the scaled picture (black where the bars fall into them) drawn at its cell.
//
// The picture keeps off the last row of cells. In sixel scrolling (DECSDM reset, where every sixel
// terminal starts) an image that reaches the last row moves the cursor below it and scrolls the
// screen, whatever mode 8452 says; with DECSDM set, xterm draws every image from the screen's top
// left instead of the cursor's cell and cuts off its last 10 pixels. So the picture stays in
// scrolling mode, set explicitly, and its images end at most on the row before the last.
//
// A terminal with fractional cells (xterm.js with its image add-on) keeps an image as tiles of its
// cells and draws each run of them from the run's first cell's place rounded down, the tiles' own
// places in the image rounded down too: an image lands where its pixels belong, in every run, only
// when it begins at a cell from which every later cell's place is the same number of pixels on as in
// the image (with whole cells, any cell; with cells of 9.6375 pixels, the first column alone). So an
// image begins at such a cell at or before the rectangle's, and the cells between are drawn too.
//
// An image of more than BandPixels (a text area of a 4K display or more) is sent as bands of whole
// rows of cells, one image each, so that neither its pixels nor libsixel's work hold more than a
// band: each band begins at a row whose cells land in place, where there is one within a band's
// reach (with whole cells, every row), else at the next row (a pixel off, with fractional rows).
//
// Colours: the 16 of the palette and nothing else. Where the sharp scaler mixes two colours at a
// boundary, a pixel takes the colour that covers most of it; at a whole multiple every pixel is its
// own colour as in the window. So the picture never needs more than the 16 colour registers every
// sixel terminal has (xterm's VT340 has no more unless told), costs 16 short palette entries a
// rectangle, and a changed rectangle can never disagree in its colours with the picture around it.
#pragma once

#include <string>
#include <vector>

#include "host/graphics/picture_encoder.h"

class SixelEncoder : public PictureEncoder {
 public:
  SixelEncoder() : PictureEncoder(1) {}
  std::string Finish() const override;

  // The sixel image of 16-colour indices (DCS ... ST), through libsixel; empty if it fails.
  static std::string Encode(const std::vector<uint8_t>& indices, int width, int height);
  // The image that draws a rectangle: from the cell (from 0) it begins at, its pixels in the area:
  // the rectangle grown outward to whole cells, kept inside the area.
  struct CellImage {
    int column = 0, row = 0;
    PixelRect pixels;
    int endColumn = 0, endRow = 0;  // the cells it covers: [column, endColumn) x [row, endRow)
  };
  static CellImage ImageOf(PixelRect rect, const TextArea& area);
  // The image of those cells, a pixel shorter where a rounding error would reach past them.
  static CellImage CellsImage(int column, int endColumn, int row, int endRow, const TextArea& area);

  static constexpr int64_t BandPixels = int64_t(1) << 22;

 protected:
  void SendWhole(const TerminalPicture& picture, std::string& out) override;
  void SendPart(const TerminalPicture& picture, PixelRect part, std::string& out) override;

 private:
  void Send(const TerminalPicture& picture, const CellImage& image, std::string& out);

  std::vector<uint8_t> indices_;
};
