#include "caller_terminal_model.h"

#include <cstdio>

#include "host/text/cp437.h"
#include "host/pictures/page_raster.h"
#include "host/terminal_protocol/terminal_colours.h"

namespace {

const char Esc = 0x1B;
const char MusicEnd = 0x0E;

// The control bytes a bulletin board's terminal acts on; every other byte is a glyph of code page 437.
bool ActedOn(uint8_t byte) { return byte == 0x07 || byte == 0x08 || byte == 0x09 || byte == 0x0A || byte == 0x0D; }

// A colour libvterm shows as the card's colour number: indexed (the eight, the bright eight, or the
// 256 nearest), or 24-bit from the VGA palette; the terminal's own as light grey on black.
int CardColour(const VirtualTerminal::Colour& colour, bool background) {
  if (colour.isDefault) return background ? 0 : 7;
  if (colour.index >= 0 && colour.index < 8) return AnsiOrder(colour.index);
  if (colour.index >= 8 && colour.index < 16) return AnsiOrder(colour.index - 8) + 8;
  for (int card = 0; card < 16; ++card) {
    if (colour.index >= 16 && Nearest256(card) == colour.index) return card;
    const Rgb& rgb = VgaPalette[card];
    if (colour.index < 0 && rgb.red == colour.red && rgb.green == colour.green && rgb.blue == colour.blue) return card;
  }
  return -1;
}

}  // namespace

CallerTerminalModel::CallerTerminalModel(int columns, int rows, Bytes bytes) : terminal_(columns, rows), bytes_(bytes) {}

void CallerTerminalModel::Write(std::string_view bytes) {
  held_.append(bytes);
  std::string text = std::move(held_);
  held_.clear();
  Take(text);
}

void CallerTerminalModel::Take(std::string_view bytes) {
  std::string plain;
  for (size_t at = 0; at < bytes.size();) {
    uint8_t byte = uint8_t(bytes[at]);
    if (byte == uint8_t(Esc)) {
      terminal_.Write(plain);
      plain.clear();
      size_t used = TakeEscape(bytes.substr(at));
      if (used == 0) {
        held_ = std::string(bytes.substr(at));
        return;
      }
      at += used;
      continue;
    }
    if (bytes_ == Bytes::Utf8 || (byte >= 0x20 && byte < 0x7F) || ActedOn(byte)) plain += char(byte);
    else if (byte != 0) plain += Cp437ToUtf8(byte);
    ++at;
  }
  terminal_.Write(plain);
}

size_t CallerTerminalModel::TakeEscape(std::string_view bytes) {
  if (bytes.size() < 2) return 0;
  if (bytes[1] == 'P') {  // a device control string: CTerm's font upload
    size_t end = bytes.find("\x1b\\", 2);
    if (end == std::string_view::npos) return 0;
    fontUploads.emplace_back(bytes.substr(0, end + 2));
    return end + 2;
  }
  if (bytes[1] != '[') {
    terminal_.Write(bytes.substr(0, 2));
    return 2;
  }
  if (bytes.size() >= 3 && bytes[2] == '|') {  // ANSI music, to its end
    size_t end = bytes.find(MusicEnd, 3);
    if (end == std::string_view::npos) return 0;
    music.emplace_back(bytes.substr(0, end + 1));
    return end + 1;
  }
  size_t at = 2;
  while (at < bytes.size() && uint8_t(bytes[at]) >= 0x20 && uint8_t(bytes[at]) <= 0x3F) ++at;
  if (at == bytes.size()) return 0;
  std::string_view sequence = bytes.substr(0, at + 1);
  if (sequence.size() >= 2 && sequence[sequence.size() - 1] == 'D' && sequence[sequence.size() - 2] == ' ')
    fontSelections.emplace_back(sequence);  // CSI 0 ; SLOT SP D
  else
    terminal_.Write(sequence);
  return at + 1;
}

Page CallerTerminalModel::Shown(int rows) const {
  Page page;
  for (int row = 1; row <= rows; ++row) {
    std::vector<std::string> characters, attributes;
    for (int column = 1; column <= terminal_.Columns(); ++column) {
      VirtualTerminal::Cell cell = terminal_.CellAt(column, row);
      int foreground = CardColour(cell.foreground, false), background = CardColour(cell.background, true);
      if (cell.bold && foreground >= 0 && foreground < 8) foreground += 8;
      if (cell.reverse) std::swap(foreground, background);
      char attribute[8];
      std::snprintf(attribute, sizeof attribute, "%02X", ((background & 7) << 4) | (foreground & 15));
      characters.push_back(cell.text);
      attributes.push_back(attribute);
    }
    page.characters.push_back(characters);
    page.attributes.push_back(attributes);
  }
  return page;
}
