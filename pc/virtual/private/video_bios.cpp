#include "pc/virtual/private/video_bios.h"

#include <algorithm>
#include <cstring>

#include "pc/virtual/private/display_card.h"
#include "pc/virtual/private/memory_image.h"
#include "pc/virtual/private/service_bus.h"

namespace {

const uint16_t BellDivisor = 1331;  // about 896 Hz, as the BIOS beeps
const uint64_t BellNs = 165000000;  // three ticks

}  // namespace

VideoBios::VideoBios(ServiceBus& bus, DisplayCard& card, uint8_t startAttribute)
    : bus_(bus), memory_(bus.Memory()), card_(card) {
  BiosDataArea area = memory_.BiosData();
  uint16_t equipment = card_.adapter == Adapter::Mda ? 0x0030 : card_.adapter == Adapter::Cga ? 0x0020 : 0x0000;
  area.SetWord(BiosDataOffset::Equipment, uint16_t(equipment | 0x0001));  // and a floppy drive
  if (IsEgaOrVga()) {
    area.SetByte(BiosDataOffset::EgaInfo, 0x60);
    area.SetByte(BiosDataOffset::EgaSwitches, 0x09);
  }
  // The machine comes up at the DOS prompt: the adapter's text mode, the screen in the prompt's colour.
  LoadMode(card_.adapter == Adapter::Mda ? 7 : 3, false);
  uint16_t segment = area.TextSegment();
  for (int cell = 0; cell < 80 * 25; ++cell) memory_.SetByte(segment, uint16_t(cell * 2 + 1), startAttribute);
}

bool VideoBios::Serve(Registers& r) {
  uint8_t function = HighByte(r.ax);
  BiosDataArea area = memory_.BiosData();
  switch (function) {
    case 0x00: return SetVideoMode(LowByte(r.ax));  // set video mode
    case 0x01:                                       // cursor shape: CH start, CL end scan line
      area.SetByte(BiosDataOffset::CursorStart, HighByte(r.cx));
      area.SetByte(BiosDataOffset::CursorEnd, LowByte(r.cx));
      return true;
    case 0x02: area.SetCursor(HighByte(r.bx), LowByte(r.dx), HighByte(r.dx)); return true;  // cursor position
    case 0x03:                                                                               // read cursor
      r.dx = area.Cursor(HighByte(r.bx));
      r.cx = MakeWord(area.Byte(BiosDataOffset::CursorStart), area.Byte(BiosDataOffset::CursorEnd));
      return true;
    case 0x05: return SelectPage(LowByte(r.ax));  // select display page
    case 0x06:                                    // scroll the window up
    case 0x07:                                    // scroll the window down
      ScrollWindow(LowByte(r.ax), HighByte(r.bx), HighByte(r.cx), LowByte(r.cx), HighByte(r.dx), LowByte(r.dx),
                   function == 0x06);
      return true;
    case 0x08: ReadCharacter(r); return true;               // character and attribute at the cursor
    case 0x0E: TeletypeOutput(LowByte(r.ax)); return true;  // write a character as a teletype
    case 0x0F:                                              // current video mode
      r.ax = MakeWord(uint8_t(area.Columns()), area.Mode());
      r.bx = MakeWord(uint8_t(area.Page()), LowByte(r.bx));
      return true;
    case 0x11: return LoadCharacterSet(r);    // character generator (EGA/VGA)
    case 0x12: return AlternateSelect(r);     // alternate select (EGA/VGA)
    case 0x1A: return DisplayCombination(r);  // display combination (VGA)
    case 0x1C: return StateBufferSize(r);     // video state buffer size (VGA)
    default: return false;                    // not a function this BIOS offers
  }
}

// The cursor's shape and place, reads and queries touch the BIOS data area at most.
bool VideoBios::MayChangeMemory(const Registers& r) const {
  switch (HighByte(r.ax)) {
    case 0x01: case 0x02: case 0x03: case 0x08: case 0x0F: case 0x12: case 0x1A: case 0x1C: return false;
    default: return true;
  }
}

bool VideoBios::IsEgaOrVga() const { return card_.IsEgaOrVga(); }

// A mode set: the mode the card has (AL bit 7 keeps text memory as it is); a graphics mode is not
// part of this machine and changes nothing.
bool VideoBios::SetVideoMode(uint8_t requested) {
  bool keepMemory = requested & 0x80;
  uint8_t mode = requested & 0x7F;
  if (card_.adapter == Adapter::Mda) mode = 7;  // the monochrome card has its one mode
  if (mode > 3 && mode != 7) return true;
  if (mode == 7 && card_.adapter == Adapter::Cga) return true;
  LoadMode(mode, keepMemory);
  bus_.Record(TimelineEvent::Kind::Mode, mode);
  return true;
}

void VideoBios::LoadMode(uint8_t mode, bool keepMemory) {
  BiosDataArea area = memory_.BiosData();
  int columns = mode < 2 ? 40 : 80;
  area.SetByte(BiosDataOffset::VideoMode, mode);
  area.SetWord(BiosDataOffset::Columns, uint16_t(columns));
  area.SetWord(BiosDataOffset::PageBytes, uint16_t(columns == 40 ? 0x0800 : 0x1000));
  area.SetWord(BiosDataOffset::PageStart, 0);
  for (int page = 0; page < 8; ++page) area.SetCursor(page, 0, 0);
  area.SetByte(BiosDataOffset::ActivePage, 0);
  area.SetWord(BiosDataOffset::CrtcPort, mode == 7 ? 0x3B4 : 0x3D4);
  bool mono = mode == 7;
  area.SetByte(BiosDataOffset::CursorStart, mono ? 0x0B : 0x06);
  area.SetByte(BiosDataOffset::CursorEnd, mono ? 0x0C : 0x07);

  card_.LoadModeSet();
  if (IsEgaOrVga()) {
    area.SetByte(BiosDataOffset::LastRow, 24);
    area.SetWord(BiosDataOffset::GlyphHeight, uint16_t(card_.glyphHeight));
  }
  if (!keepMemory) {  // the mode's 32 KiB of text memory, blank in grey on black
    uint8_t* text = memory_.ByteAt(area.TextSegment(), 0);
    for (int offset = 0; offset < 0x8000; offset += 2) {
      text[offset] = ' ';
      text[offset + 1] = 0x07;
    }
  }
}

// The monochrome card has one page: the call is taken and changes nothing.
bool VideoBios::SelectPage(uint8_t page) {
  if (card_.adapter == Adapter::Mda) return true;
  BiosDataArea area = memory_.BiosData();
  area.SetByte(BiosDataOffset::ActivePage, page & 7);
  area.SetWord(BiosDataOffset::PageStart, uint16_t((page & 7) * area.Word(BiosDataOffset::PageBytes)));
  return true;
}

// BH the page: AL the character, AH its attribute.
void VideoBios::ReadCharacter(Registers& r) const {
  ConstBiosDataArea area = memory_.BiosData();
  uint16_t cursor = area.Cursor(HighByte(r.bx));
  uint16_t offset = uint16_t(area.Word(BiosDataOffset::PageStart) + (HighByte(cursor) * area.Columns() + LowByte(cursor)) * 2);
  r.ax = memory_.Word(area.TextSegment(), offset);
}

// BL 10h, video information; BL 32h, video addressing (VGA).
bool VideoBios::AlternateSelect(Registers& r) const {
  if (!IsEgaOrVga()) return false;
  ConstBiosDataArea area = memory_.BiosData();
  if (LowByte(r.bx) == 0x10) {
    r.bx = MakeWord(area.Mode() == 7 ? 1 : 0, 3);  // colour or mono, 256 KiB
    r.cx = MakeWord(0, area.Byte(BiosDataOffset::EgaSwitches) & 0x0F);
    return true;
  }
  if (LowByte(r.bx) == 0x32 && card_.adapter == Adapter::Vga) {
    r.ax = MakeWord(HighByte(r.ax), 0x12);
    return true;
  }
  return false;
}

// AL 0: read the display combination.
bool VideoBios::DisplayCombination(Registers& r) const {
  if (card_.adapter != Adapter::Vga || LowByte(r.ax) != 0) return false;
  r.ax = MakeWord(HighByte(r.ax), 0x1A);
  r.bx = 0x0008;  // VGA with colour display, no second display
  return true;
}

// AL 0: the size of the buffer for the states CX asks for.
bool VideoBios::StateBufferSize(Registers& r) const {
  if (card_.adapter != Adapter::Vga || LowByte(r.ax) != 0) return false;
  r.ax = MakeWord(HighByte(r.ax), 0x1C);
  r.bx = 0x000C;
  return true;
}

// Rows follow from the display's scan lines and the glyph height, as the EGA/VGA BIOS sets them.
void VideoBios::RecalculateRows(int glyphHeight) {
  BiosDataArea area = memory_.BiosData();
  int rows = card_.ScanLines() / glyphHeight;
  area.SetByte(BiosDataOffset::LastRow, uint8_t(rows - 1));
  area.SetWord(BiosDataOffset::GlyphHeight, uint16_t(glyphHeight));
  area.SetWord(BiosDataOffset::PageBytes, uint16_t(rows * area.Columns() * 2));
}

// AL the subfunction, bit 4 set to recalculate the rows for the set's height. CGA and MDA have
// their character sets in ROM only.
bool VideoBios::LoadCharacterSet(const Registers& r) {
  if (!IsEgaOrVga()) return false;
  uint8_t subfunction = LowByte(r.ax);
  bool recalculate = subfunction & 0x10;
  switch (subfunction & 0x0F) {
    case 0x00: {  // user set: ES:BP table, CX glyphs from code DX, BH bytes each, block BL
      int height = HighByte(r.bx) ? HighByte(r.bx) : 16;
      if (height > 32) return true;  // more lines than the generator holds: nothing loaded
      const MemoryImage& memory = memory_;
      uint8_t* generator = card_.userGlyphs.data();
      for (uint32_t i = 0; i < r.cx; ++i) {
        uint32_t code = r.dx + i;
        if (code > 255) break;
        for (int line = 0; line < 32; ++line)
          generator[code * 32 + line] = line < height ? memory.Byte(r.es, uint16_t(r.bp + i * height + line)) : 0;
      }
      card_.UseSet(CharacterSet::User, height);
      break;
    }
    case 0x01: card_.UseSet(CharacterSet::Rom8x14, 14); break;  // ROM 8x14
    case 0x02: card_.UseSet(CharacterSet::Rom8x8, 8); break;    // ROM 8x8
    case 0x04:                                                  // ROM 8x16 (VGA)
      if (card_.adapter != Adapter::Vga) return false;
      card_.UseSet(CharacterSet::Rom8x16, 16);
      break;
    default: return false;  // not a subfunction this BIOS offers
  }
  if (recalculate) RecalculateRows(card_.glyphHeight);
  return true;
}

void VideoBios::ScrollWindow(int lines, uint8_t attribute, int top, int left, int bottom, int right, bool up) {
  ConstBiosDataArea area = memory_.BiosData();
  int columns = area.Columns();
  int rows = card_.TextRows(area);
  if (top > bottom || left > right) return;
  right = std::min(right, columns - 1);  // a window past the screen's edge ends at the edge, as the BIOS
  bottom = std::min(bottom, rows - 1);   // clips it: rows from the BIOS data area on EGA and VGA
  int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;
  uint16_t segment = area.TextSegment();
  uint16_t page = area.Word(BiosDataOffset::PageStart);
  auto cell = [&](int row, int column) { return memory_.ByteAt(segment, uint16_t(page + (row * columns + column) * 2)); };
  for (int i = 0; i < height; ++i) {
    int row = up ? top + i : bottom - i;
    int from = up ? row + lines : row - lines;
    bool fromInside = up ? from <= bottom : from >= top;
    for (int column = left; column <= right; ++column) {
      uint8_t* target = cell(row, column);
      if (fromInside) {
        std::memcpy(target, cell(from, column), 2);
      } else {
        target[0] = ' ';
        target[1] = attribute;
      }
    }
  }
}

// Through the timer's channel 2 and the speaker gate, as the program would.
void VideoBios::Beep(uint16_t divisor, uint64_t durationNs) {
  bus_.PortOut(0x43, 0xB6);
  bus_.PortOut(0x42, uint8_t(divisor));
  bus_.PortOut(0x42, uint8_t(divisor >> 8));
  uint8_t gate = bus_.PortValue(0x61);
  bus_.PortOut(0x61, uint8_t(gate | 3));
  bus_.AdvanceClock(durationNs);  // the BIOS waits out the beep; keys, ticks and frames go on meanwhile
  bus_.PortOut(0x61, uint8_t(gate & 0xFC));
}

void VideoBios::TeletypeOutput(uint8_t character) {
  BiosDataArea area = memory_.BiosData();
  int page = area.Page();
  uint16_t cursor = area.Cursor(page);
  int column = LowByte(cursor), row = HighByte(cursor);
  int columns = area.Columns();
  int lastRow = card_.TextRows(area) - 1;
  uint16_t segment = area.TextSegment();
  uint16_t pageStart = area.Word(BiosDataOffset::PageStart);
  switch (character) {
    case 7: Beep(BellDivisor, BellNs); return;
    case 8: if (column > 0) --column; break;
    case 10: ++row; break;
    case 13: column = 0; break;
    default:
      memory_.SetByte(segment, uint16_t(pageStart + (row * columns + column) * 2), character);
      if (++column >= columns) {
        column = 0;
        ++row;
      }
      break;
  }
  if (row > lastRow) {
    uint8_t attribute = memory_.Byte(segment, uint16_t(pageStart + (lastRow * columns + column) * 2 + 1));
    ScrollWindow(1, attribute, 0, 0, lastRow, columns - 1, true);
    row = lastRow;
  }
  area.SetCursor(page, uint8_t(column), uint8_t(row));
}
