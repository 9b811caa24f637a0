#include "host/graphics/kitty_encoder.h"

#include <cstdio>

#include "host/text/base64.h"

namespace {

std::string CursorTo(int column, int row) {  // from 0
  char text[32];
  std::snprintf(text, sizeof text, "\x1b[%d;%dH", row + 1, column + 1);
  return text;
}

}  // namespace

// q=2 everywhere: the terminal's answers would reach the key decoder as typed text.
void KittyEncoder::SendWhole(const TerminalPicture& picture, std::string& out) {
  PixelRect place = picture.Placement();
  const TextArea& area = picture.Area();
  picture.Colours(place, rgb_);
  KittyPixels pixels = EncodeKittyPixels(format_, rgb_, place.width, place.height);
  out += CursorTo(place.x / area.cellWidth, place.y / area.cellHeight);
  std::string control = "a=T," + pixels.keys + ",i=" + std::to_string(ImageId) + ",p=1,X=" +
                        std::to_string(place.x % area.cellWidth) + ",Y=" + std::to_string(place.y % area.cellHeight) +
                        ",C=1,q=2";
  AppendKittyCommand(out, control, pixels.payload);
}

// A frame edit whose payload comes in more than one chunk is drawn by kitty 0.26 over the whole
// image, stretched: a part too large for one chunk is sent as two halves (across its longer side),
// each of them again so, until every edit fits.
void KittyEncoder::SendPart(const TerminalPicture& picture, PixelRect part, std::string& out) {
  PixelRect place = picture.Placement();
  picture.Colours(part, rgb_);
  KittyPixels pixels = EncodeKittyPixels(format_, rgb_, part.width, part.height);
  if (Base64Length(pixels.payload.size()) > KittyChunkBytes && (part.width > 1 || part.height > 1)) {
    PixelRect first = part, second = part;
    if (part.width >= part.height) {
      first.width = part.width / 2;
      second.x += first.width;
      second.width -= first.width;
    } else {
      first.height = part.height / 2;
      second.y += first.height;
      second.height -= first.height;
    }
    SendPart(picture, first, out);
    SendPart(picture, second, out);
    return;
  }
  std::string control = "a=f,i=" + std::to_string(ImageId) + ",r=1,X=1," + pixels.keys + ",x=" +
                        std::to_string(part.x - place.x) + ",y=" + std::to_string(part.y - place.y) + ",q=2";
  AppendKittyCommand(out, control, pixels.payload);
}

std::string KittyEncoder::Finish() const {
  std::string out;
  AppendKittyCommand(out, "a=d,d=I,i=" + std::to_string(ImageId) + ",q=2", std::string_view());
  return out;
}

std::unique_ptr<PictureEncoder> MakeKittyEncoder() { return std::make_unique<KittyEncoder>(); }
