#include "host/graphics/kitty_encoder.h"

#include <algorithm>
#include <cstdio>

#include "host/text/base64.h"

namespace {

// The whole picture is made, compressed and sent in strips of rows of at most this many pixels, and
// a changed part larger than MostPartPixels is cut in two before it is made (no part of a text area
// of a usual size is so large): a picture of any size costs a strip's memory.
const int64_t StripPixels = 1 << 18;
const int64_t MostPartPixels = 1 << 20;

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
  out += CursorTo(place.x / area.cellWidth, place.y / area.cellHeight);
  std::string placing = ",i=" + std::to_string(ImageId) + ",p=1,X=" + std::to_string(place.x % area.cellWidth) +
                        ",Y=" + std::to_string(place.y % area.cellHeight) + ",C=1,q=2";
  if (format_ == KittyFormat::Png) {
    picture.Colours(place, rgb_);
    KittyPixels pixels = EncodeKittyPixels(format_, rgb_, place.width, place.height);
    AppendKittyCommand(out, "a=T," + pixels.keys + placing, pixels.payload);
    return;
  }
  KittyCommandWriter command(out, "a=T,f=24,o=z,s=" + std::to_string(place.width) + ",v=" +
                                      std::to_string(place.height) + placing);
  KittyZlibStream zlib;
  const int rows = int(std::max<int64_t>(1, StripPixels / place.width));
  for (int y = place.y; y < place.y + place.height; y += rows) {
    PixelRect strip{place.x, y, place.width, std::min(rows, place.y + place.height - y)};
    picture.Colours(strip, rgb_);
    command.Append(zlib.Take(rgb_, strip.y + strip.height == place.y + place.height));
    Spill(out);
  }
  command.End();
}

// A frame edit whose payload comes in more than one chunk is drawn by kitty 0.26 over the whole
// image, stretched: a part too large for one chunk is sent as two halves (across its longer side),
// each of them again so, until every edit fits.
void KittyEncoder::SendPart(const TerminalPicture& picture, PixelRect part, std::string& out) {
  PixelRect place = picture.Placement();
  bool halve = int64_t(part.width) * part.height > MostPartPixels;
  KittyPixels pixels;
  if (!halve) {
    picture.Colours(part, rgb_);
    pixels = EncodeKittyPixels(format_, rgb_, part.width, part.height);
    halve = Base64Length(pixels.payload.size()) > KittyChunkBytes && (part.width > 1 || part.height > 1);
  }
  if (halve) {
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
  Spill(out);
}

std::string KittyEncoder::Finish() const {
  std::string out;
  AppendKittyCommand(out, "a=d,d=I,i=" + std::to_string(ImageId) + ",q=2", std::string_view());
  return out;
}

std::unique_ptr<PictureEncoder> MakeKittyEncoder() { return std::make_unique<KittyEncoder>(); }
