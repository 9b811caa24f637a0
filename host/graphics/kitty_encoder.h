// kitty's graphics protocol. The picture is one image (its own id, so that nothing else in the
// terminal is touched), transmitted whole and placed at the cell where the centred picture begins,
// with the offset inside that cell, the cursor left where it is. A change writes the changed
// rectangle into the image's own pixels (its root frame, edited in place, a=f with r=1), which the
// terminal shows at once, each edit in one command of a single chunk. The way out deletes the image and its data.
#pragma once

#include <string>

#include "host/graphics/kitty_commands.h"
#include "host/graphics/picture_encoder.h"

class KittyEncoder : public PictureEncoder {
 public:
  static constexpr uint32_t ImageId = 0x51564c;  // "QVL": any number no other program here uses
  explicit KittyEncoder(KittyFormat format = KittyFormat::ZlibRgb) : format_(format) {}
  std::string Finish() const override;

 protected:
  void SendWhole(const TerminalPicture& picture, std::string& out) override;
  void SendPart(const TerminalPicture& picture, PixelRect part, std::string& out) override;

 private:
  KittyFormat format_;
  std::vector<uint8_t> rgb_;
};
