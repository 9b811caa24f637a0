// The PC's picture drawn in a terminal that shows pictures, as the window shows it: the rasteriser's
// picture scaled sharp to the largest 4:3 area of the terminal's text area, centred, black around it,
// blink and cursor at the card's rates as the display state gives them; and after the first picture
// only what changed. One encoder a protocol: kitty's graphics protocol and DEC sixel.
//
// A front end gives it the text area (from the terminal's answers) and then every display as it
// stands; it writes what Frame returns, and on the way out what Finish returns. The encoder keeps
// what the terminal shows; after anything that may have cleared the screen (a resize, a stop and
// continue, text drawn over it) RepaintAll sends the whole picture again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/graphics/terminal_picture.h"
#include "host/graphics/text_area.h"
#include "pc/virtual/machine_types.h"

class PictureEncoder {
 public:
  virtual ~PictureEncoder() = default;

  // The terminal's text area, at the start and after every resize. A new size that follows the last
  // within SettleNs is held until the size has stood that long, so that a window being dragged
  // larger gets one whole picture, not one for each size it passed.
  static constexpr uint64_t SettleNs = 150000000;
  void SetTextArea(const TextArea& area, uint64_t nowNs);
  void RepaintAll() { picture_.Forget(); }

  // The bytes that bring the terminal's picture to the display at nowNs: the whole picture the first
  // time, after a new text area, RepaintAll, a change of mode or character set; else the rectangles
  // that changed. Empty when nothing changed, the area is not known or a new size is settling.
  std::string Frame(const DisplayState& display, uint64_t nowNs);
  // Whether a change is held back at nowNs (a new size settling): the front end should come back
  // soon (its WaitsOnTime) rather than wait for the next change of the display.
  bool Holding(uint64_t nowNs) const { return pending_ && nowNs < pendingFromNs_ + SettleNs; }

  // What takes the picture away on the way out, before the terminal's own modes are given back.
  virtual std::string Finish() const = 0;

  // Where the bytes of a frame go while it is being made, a piece at a time, before Frame returns
  // the rest: a whole picture at a large text area (16384 pixels a side) is then never held whole,
  // as neither are its pixels (made in strips). Without one, Frame returns every byte.
  using Sink = std::function<void(const std::string&)>;
  static constexpr size_t SpillBytes = 1 << 20;  // handed over once the bytes made come to this
  void SetSink(Sink sink, size_t spillBytes = SpillBytes) {
    sink_ = std::move(sink);
    spillBytes_ = spillBytes;
  }

  const TerminalPicture& Picture() const { return picture_; }

 protected:
  explicit PictureEncoder(int freeRows = 0) : freeRows_(freeRows) {}

  // The whole picture, after the screen was cleared to black: placed so that it lies where
  // Picture().Placement() says.
  virtual void SendWhole(const TerminalPicture& picture, std::string& out) = 0;
  // A rectangle of the text area, inside the picture, drawn anew.
  virtual void SendPart(const TerminalPicture& picture, PixelRect part, std::string& out) = 0;

  // What out holds handed to the sink once it comes to the sink's spill bytes, out emptied: called
  // between the pieces of a large picture.
  void Spill(std::string& out) const;

 private:
  const int freeRows_;  // rows of cells at the bottom the picture keeps off
  TerminalPicture picture_;
  bool pending_ = false;
  TextArea pendingArea_;
  uint64_t pendingFromNs_ = 0;
  Sink sink_;
  size_t spillBytes_ = SpillBytes;
};

// kitty's graphics protocol: the picture sent once as an image and placed at the cell where it
// begins (with the offset inside that cell), then only the changed rectangles written into it. The
// whole image is made and compressed in strips of rows.
std::unique_ptr<PictureEncoder> MakeKittyEncoder();
// DEC sixel through libsixel, in the 16 colours of the palette: the picture from the cell that holds
// its top left corner, then each changed rectangle grown to whole cells and drawn at its cell; an
// image of more than a few million pixels as several, each a band of whole rows of cells.
std::unique_ptr<PictureEncoder> MakeSixelEncoder();
