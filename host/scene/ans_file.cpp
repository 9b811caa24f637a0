#include "host/scene/ans_file.h"

#include "host/text/cp437.h"
#include "host/scene/sauce_record.h"
#include "host/terminal_protocol/terminal_charset.h"
#include "host/terminal_protocol/terminal_colours.h"

namespace {

const std::string Reset = "\x1b[0m";
// An erased cell at a bulletin board's terminal: light grey on black.
const CellLook TerminalOwn{U' ', 7, 0};

// The looks of a row up to its last cell with something to see (none for a blank row). The page's
// attributes are already the colours shown (scene_page.h), so they are read as a colour card's.
std::vector<CellLook> VisibleLooks(const ScenePage& page, int row) {
  DisplayState colourCard;
  std::vector<CellLook> looks;
  for (int column = 0; column < page.columns; ++column) {
    const uint8_t* cell = page.cells.data() + (size_t(row) * page.columns + column) * 2;
    looks.push_back(LookOf(cell[0], cell[1], colourCard, ColourDepth::AnsiBbs));
  }
  while (!looks.empty() && BlankLook(looks.back())) looks.pop_back();
  return looks;
}

bool SamePen(const CellLook& a, const CellLook& b) {
  return a.foreground == b.foreground && a.background == b.background && a.blink == b.blink;
}

// A space shows its background only: it keeps the pen's foreground and blink rather than change
// them. The arrow of 1Ah is its shape: the byte itself ends a text file for DOS's TYPE and for
// viewers, which would stop there.
void AppendLook(std::string& out, CellLook& pen, CellLook look) {
  if (look.glyph == U' ') {
    look.foreground = pen.foreground;
    look.blink = pen.blink;
  }
  AppendPenChange(out, pen, look, ColourDepth::AnsiBbs);
  pen = look;
  if (look.glyph == Cp437ToUnicode(SauceEndOfFile)) out += AsciiShape(look.glyph);
  else AppendGlyph(out, look.glyph, Charset::Cp437);
}

}  // namespace

std::string AnsText(const ScenePage& page) {
  std::string out = Reset;
  CellLook pen = TerminalOwn;
  bool afterFullRow = false;
  for (int row = 0; row < page.rows; ++row) {
    std::vector<CellLook> looks = VisibleLooks(page, row);
    bool lastRow = row == page.rows - 1;
    if (looks.empty() && (afterFullRow || lastRow)) looks.push_back(TerminalOwn);
    for (const CellLook& look : looks) AppendLook(out, pen, look);
    afterFullRow = int(looks.size()) == page.columns;
    if (afterFullRow) continue;
    if (!SamePen(pen, TerminalOwn)) {
      out += Reset;
      pen = TerminalOwn;
    }
    out += "\r\n";
  }
  if (!SamePen(pen, TerminalOwn)) out += Reset;
  return out;
}

std::vector<uint8_t> AnsFile(const ScenePage& page, const std::string& sauceDate) {
  std::string text = AnsText(page);
  std::vector<uint8_t> file(text.begin(), text.end());
  // Character data, an ANSi: TInfo1 and 2 the width and the rows. Every card here shows the blink
  // bit as blink (no iCE colours), on a 4:3 monitor that stretches its pixels.
  SauceFields sauce;
  sauce.title = "quorvale";
  sauce.date = sauceDate;
  sauce.dataType = SauceDataType::Character;
  sauce.fileType = SauceFileTypeAnsi;
  sauce.typeInfo[0] = uint16_t(page.columns);
  sauce.typeInfo[1] = uint16_t(page.rows);
  sauce.flags = uint8_t((page.cellWidth == 9 ? SauceLetterSpacing9 : SauceLetterSpacing8) | SauceAspectLegacy);
  sauce.fontName = page.fontName;
  AppendSauce(file, sauce);
  return file;
}
