// The PC's picture as a terminal shows it: the rasteriser's picture scaled sharp to the largest 4:3
// area of the terminal's text area, centred, and what of it changed since it was last sent, as a
// few rectangles of the text area: for each row of cells that changed, its runs of cells whose
// pixels really differ (a status slot and the cursor's old and new cells apart), rows with the same
// runs one above the other taken together.
#pragma once

#include <cstdint>
#include <vector>

#include "host/pictures/page_raster.h"
#include "host/pictures/picture_changes.h"
#include "host/pictures/sharp_scale.h"
#include "host/graphics/text_area.h"
#include "pc/virtual/machine_types.h"

class TerminalPicture {
 public:
  // What to send for a display.
  struct Update {
    bool whole = false;            // the whole picture (the first, a new area, a mode or character set)
    std::vector<PixelRect> parts;  // else these rectangles of the text area, inside the picture
    bool Any() const { return whole || !parts.empty(); }
  };

  // A new text area: the next update is the whole picture at its new size. The picture keeps off
  // the last freeRows rows of cells (for sixel, whose image reaching the last row scrolls the screen).
  void SetArea(const TextArea& area, int freeRows = 0);
  void Forget() { tracker_.Forget(); }
  Update Take(const DisplayState& display);

  const TextArea& Area() const { return area_; }
  // Where the picture lies in the text area (nothing before an area and a display).
  PixelRect Placement() const { return {placement_.x, placement_.y, placement_.width, placement_.height}; }

  // The text area's pixels in rect as the scaler draws them, 3 bytes (red, green, blue) a pixel, row
  // by row; black outside the picture.
  void Colours(PixelRect rect, std::vector<uint8_t>& rgb) const;
  // The same as palette indices for a terminal that takes 16 colours: a pixel takes the colour of the
  // source pixel that covers most of it, which is every pixel's own colour at a whole multiple.
  void Indices(PixelRect rect, std::vector<uint8_t>& indices) const;

 private:
  void Rescale();
  // The rectangles that changed, from the lines of the raster before (from firstKeptLine on).
  std::vector<PixelRect> ChangedParts(const PictureChange& change, const DisplayState& display, int firstKeptLine,
                                      const std::vector<uint8_t>& kept) const;
  PixelRect TargetOf(int firstLine, int endLine, int firstDot, int endDot) const;

  TextArea area_;
  int freeRows_ = 0;
  PictureArea placement_;
  SharpScaler scaler_;
  PictureTracker tracker_;
  Raster raster_;
  std::vector<int> sourceColumn_, sourceRow_;  // of each picture pixel: the source pixel covering most
};
