// What a terminal that shows pictures makes of an encoder's bytes, for the tests: the text area's
// pixels after cursor positioning (CSI row;column H), clearing (CSI 2 J: black, pictures gone),
// kitty's graphics commands (an image transmitted as f=24,o=z, placed at the cursor's cell with its
// offset, its root frame's rectangles replaced, deleted) and sixel images (drawn from the cursor's
// cell). Anything it does not know is an error, named, so that a test sees bytes it did not expect.
// With fractional cells it draws sixel as xterm.js's image add-on does: each cell keeps a tile of an
// image, and the rows an image covers are drawn again, each run of one image's tiles from the run's
// first cell's place rounded down, the tiles' places in the image rounded down too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/graphics/text_area.h"

class PictureCanvas {
 public:
  explicit PictureCanvas(const TextArea& area);

  // Takes the bytes; false, with Error() saying why, at the first thing it cannot take.
  bool Apply(const std::string& bytes);
  const std::string& Error() const { return error_; }

  // The text area's pixels as 0xRRGGBB, row by row.
  const std::vector<uint32_t>& Pixels() const { return pixels_; }
  // What the bytes held, for the tests that look at the commands themselves.
  struct KittyCommand {
    std::string control;  // of the first chunk
    size_t chunks = 0;
    std::string payload;  // decoded
  };
  const std::vector<KittyCommand>& KittyCommands() const { return kitty_; }
  struct SixelImage {
    int column, row;  // the cell it was drawn from, from 0
    int width, height;
    size_t bytes;
  };
  const std::vector<SixelImage>& SixelImages() const { return sixels_; }
  int ScrolledRows() const { return scrolled_; }

 private:
  bool Fail(const std::string& why);
  bool TakeCsi(const std::string& bytes, size_t& at);
  bool TakeKitty(const std::string& bytes, size_t& at);
  bool RunKitty(const KittyCommand& command);
  bool TakeSixel(const std::string& bytes, size_t& at);
  void Show();  // the kitty image drawn where it is placed
  void DrawSixel(const std::vector<uint32_t>& image, int width, int height);
  // Fractional cells: the image kept as tiles of the cells it covers, and its rows drawn again.
  void TileSixel(const std::vector<uint32_t>& image, int width, int height);
  void DrawTileRows(int firstRow, int lastRow);
  void DrawTiles(int image, int firstTile, int column, int row, int count);

  TextArea area_;
  std::vector<uint32_t> pixels_;
  int cursorColumn_ = 0, cursorRow_ = 0;
  std::string error_;
  std::vector<KittyCommand> kitty_;
  std::vector<SixelImage> sixels_;
  int scrolled_ = 0;
  // kitty's image and where it is placed.
  uint32_t imageId_ = 0;
  int imageWidth_ = 0, imageHeight_ = 0;
  std::vector<uint32_t> image_;
  bool placed_ = false;
  int placeX_ = 0, placeY_ = 0;
  // Fractional cells: the sixel images and each cell's tile of one (-1: none).
  struct TiledImage {
    int width, height;
    std::vector<uint32_t> pixels;
  };
  std::vector<TiledImage> tiledImages_;
  struct CellTile {
    int image = -1, tile = -1;
  };
  std::vector<CellTile> tiles_;
};
