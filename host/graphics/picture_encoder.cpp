#include "host/graphics/picture_encoder.h"

namespace {

// The screen cleared to black (also taking away pictures sent before), the colours as they were.
const char ClearToBlack[] = "\x1b[0;48;2;0;0;0m\x1b[2J\x1b[0m";

}  // namespace

void PictureEncoder::SetTextArea(const TextArea& area, uint64_t nowNs) {
  if (area == (pending_ ? pendingArea_ : picture_.Area())) return;
  if (!picture_.Area().Usable() && !pending_) {
    picture_.SetArea(area, freeRows_);  // nothing shown yet: no reason to wait
    return;
  }
  pending_ = true;
  pendingArea_ = area;
  pendingFromNs_ = nowNs;
}

std::string PictureEncoder::Frame(const DisplayState& display, uint64_t nowNs) {
  std::string out;
  if (pending_) {
    if (Holding(nowNs)) return out;
    pending_ = false;
    picture_.SetArea(pendingArea_, freeRows_);
  }
  if (!picture_.Area().Usable()) return out;
  TerminalPicture::Update update = picture_.Take(display);
  if (update.whole) {
    out += ClearToBlack;
    if (!picture_.Placement().Empty()) SendWhole(picture_, out);
    return out;
  }
  for (const PixelRect& part : update.parts) SendPart(picture_, part, out);
  return out;
}

void PictureEncoder::Spill(std::string& out) const {
  if (!sink_ || out.size() < spillBytes_) return;
  sink_(out);
  out.clear();
}
