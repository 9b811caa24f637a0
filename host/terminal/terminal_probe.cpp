#include "host/terminal/terminal_probe.h"

#include <algorithm>
#include <string_view>

namespace {

const char SizeQuestions[] = "\x1b[14t\x1b[16t";
const char DeviceAttributesQuestion[] = "\x1b[c";

// One RGB pixel, queried: kitty answers whether it could take it and keeps nothing.
std::string KittyQuery() {
  return "\x1b_Gi=" + std::to_string(TerminalProbe::QueryImageId) + ",s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
}

// kitty's answer to the query: "i=ID;OK" (an error names itself instead of OK).
bool KittyAccepted(std::string_view answer) {
  size_t semicolon = answer.find(';');
  if (semicolon == std::string_view::npos || answer.substr(semicolon + 1) != "OK") return false;
  std::string_view keys = answer.substr(0, semicolon);
  std::string wanted = "i=" + std::to_string(TerminalProbe::QueryImageId);
  for (size_t at = 0; at <= keys.size();) {
    size_t comma = std::min(keys.find(',', at), keys.size());
    if (keys.substr(at, comma - at) == wanted) return true;
    at = comma + 1;
  }
  return false;
}

bool StartsWith(const char* text, std::string_view prefix) {
  return text && std::string_view(text).substr(0, prefix.size()) == prefix;
}

}  // namespace

bool InsideMultiplexer(const char* tmux, const char* sty, const char* term) {
  auto set = [](const char* value) { return value && *value; };
  return set(tmux) || set(sty) || StartsWith(term, "screen") || StartsWith(term, "tmux");
}

TerminalProbe::TerminalProbe(GraphicsChoice choice, bool asked, bool multiplexer, uint64_t startUs)
    : choice_(choice),
      asked_(asked),
      round_(Round::First),
      roundSinceUs_(startUs),
      outstanding_(asked ? 1 : 0) {
  if (choice == GraphicsChoice::Kitty) protocol_ = PictureProtocol::Kitty;
  if (choice == GraphicsChoice::Sixel) protocol_ = PictureProtocol::Sixel;
  if (choice != GraphicsChoice::Auto || multiplexer || !asked) round_ = Round::Done;
}

std::string TerminalProbe::Start(uint64_t) {
  if (protocol_ == PictureProtocol::None || !asked_) return std::string();
  ++outstanding_;
  return std::string(SizeQuestions) + DeviceAttributesQuestion;
}

std::string TerminalProbe::AskSizesAgain() {
  if (protocol_ == PictureProtocol::None || !asked_) return std::string();
  ++outstanding_;
  return std::string(SizeQuestions) + DeviceAttributesQuestion;
}

std::string TerminalProbe::Take(const TerminalInput& answer, uint64_t nowUs) {
  bool inTime = nowUs < roundSinceUs_ + AnswerTimeoutUs;
  if (round_ != Round::Done && !inTime) round_ = Round::Done;  // too late: text stays
  switch (answer.kind) {
    case TerminalInput::Kind::DeviceAttributes:
      outstanding_ = std::max(outstanding_ - 1, 0);
      if (round_ == Round::First) {
        sixelAttribute_ = std::find(answer.attributes.begin() + (answer.attributes.empty() ? 0 : 1),
                                    answer.attributes.end(), 4) != answer.attributes.end();
        round_ = Round::Second;
        roundSinceUs_ = nowUs;
        secondAsked_ = true;
        ++outstanding_;
        return KittyQuery() + SizeQuestions + DeviceAttributesQuestion;
      }
      if (round_ == Round::Second) Decide();
      break;
    case TerminalInput::Kind::GraphicsAnswer:
      if (round_ == Round::Second && KittyAccepted(answer.graphics)) kittyAnswered_ = true;
      break;
    case TerminalInput::Kind::WindowReport:
      if (answer.height <= 0 || answer.width <= 0) break;
      if (answer.report == 6) {
        cellWidth_ = answer.width;
        cellHeight_ = answer.height;
      } else {
        areaWidth_ = answer.width;
        areaHeight_ = answer.height;
      }
      break;
    default: break;
  }
  return std::string();
}

void TerminalProbe::Decide() {
  round_ = Round::Done;
  if (kittyAnswered_) protocol_ = PictureProtocol::Kitty;
  else if (sixelAttribute_) protocol_ = PictureProtocol::Sixel;
}

std::string TerminalProbe::SizesPastDisplays(int columns, int rows, int ptyPixelWidth, int ptyPixelHeight) const {
  bool pty = ptyPixelWidth > 0 && ptyPixelHeight > 0;
  return ::SizesPastDisplays(columns, rows, cellWidth_, cellHeight_, pty ? ptyPixelWidth : areaWidth_,
                             pty ? ptyPixelHeight : areaHeight_);
}

TextArea TerminalProbe::Area(int columns, int rows, int ptyPixelWidth, int ptyPixelHeight) const {
  // The pty's pixels are as fresh as its grid; a report may be from before a resize.
  bool pty = ptyPixelWidth > 0 && ptyPixelHeight > 0;
  int width = pty ? ptyPixelWidth : areaWidth_;
  int height = pty ? ptyPixelHeight : areaHeight_;
  TextArea area = TextAreaOf(columns, rows, cellWidth_, cellHeight_, width, height);
  // Fractional cells show in the two reports alone: the pty's pixels may hold a border (xterm's do).
  return cellWidth_ > 0 && cellHeight_ > 0 ? WithReportedPixels(area, areaWidth_, areaHeight_) : area;
}
