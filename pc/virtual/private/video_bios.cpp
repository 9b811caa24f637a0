// Interrupt 10h: the video BIOS of the chosen adapter, for the functions a text-mode program calls.
#include <algorithm>
#include <cstring>

#include "pc/virtual/private/machine_core.h"

namespace {

const uint64_t BellDivisor = 1331;          // about 896 Hz, as the BIOS beeps
const uint64_t BellNs = 165000000;          // three ticks

}  // namespace

void MachineCore::VideoBios(Registers& r) {
  uint8_t function = HighByte(r.ax);
  switch (function) {
    case 0x00: SetVideoMode(LowByte(r.ax)); break;  // set video mode
    case 0x01:                                       // cursor shape: CH start, CL end scan line
      Bda().SetByte(bda::CursorStart, HighByte(r.cx));
      Bda().SetByte(bda::CursorEnd, LowByte(r.cx));
      break;
    case 0x02: Bda().SetCursor(HighByte(r.bx), LowByte(r.dx), HighByte(r.dx)); break;  // cursor position
    case 0x03:                                                                        // read cursor
      r.dx = Bda().Cursor(HighByte(r.bx));
      r.cx = MakeWord(Bda().Byte(bda::CursorStart), Bda().Byte(bda::CursorEnd));
      break;
    case 0x05:  // select display page
      if (options_.adapter == Adapter::Mda) break;
      Bda().SetByte(bda::ActivePage, LowByte(r.ax) & 7);
      Bda().SetWord(bda::PageStart, uint16_t((LowByte(r.ax) & 7) * Bda().Word(bda::PageBytes)));
      break;
    case 0x06:  // scroll the window up
    case 0x07:  // scroll the window down
      ScrollWindow(LowByte(r.ax), HighByte(r.bx), HighByte(r.cx), LowByte(r.cx), HighByte(r.dx), LowByte(r.dx),
                   function == 0x06);
      break;
    case 0x08: {  // read character and attribute at the cursor
      uint16_t cursor = Bda().Cursor(HighByte(r.bx));
      uint16_t offset = uint16_t(Bda().Word(bda::PageStart) + (HighByte(cursor) * Bda().Columns() + LowByte(cursor)) * 2);
      r.ax = MemoryWord(TextSegment(), offset);
      break;
    }
    case 0x0E: TeletypeOutput(LowByte(r.ax)); break;  // write a character as a teletype
    case 0x0F:                                         // current video mode
      r.ax = MakeWord(uint8_t(Bda().Columns()), Bda().Mode());
      r.bx = MakeWord(uint8_t(Bda().Page()), LowByte(r.bx));
      break;
    case 0x11: LoadCharacterSet(r); break;  // character generator
    case 0x12:                              // alternate select (EGA/VGA)
      if (!IsEgaOrVga()) break;
      if (LowByte(r.bx) == 0x10) {          // video information
        r.bx = MakeWord(Bda().Mode() == 7 ? 1 : 0, 3);  // colour or mono, 256 KiB
        r.cx = MakeWord(0, Bda().Byte(bda::EgaSwitches) & 0x0F);
      } else if (LowByte(r.bx) == 0x32 && options_.adapter == Adapter::Vga) {  // video addressing
        r.ax = MakeWord(HighByte(r.ax), 0x12);
      }
      break;
    case 0x1A:  // display combination (VGA)
      if (options_.adapter != Adapter::Vga || LowByte(r.ax) != 0) break;
      r.ax = MakeWord(HighByte(r.ax), 0x1A);
      r.bx = 0x0008;  // VGA with colour display, no second display
      break;
    case 0x1C:  // video state buffer size (VGA)
      if (options_.adapter != Adapter::Vga || LowByte(r.ax) != 0) break;
      r.ax = MakeWord(HighByte(r.ax), 0x1C);
      r.bx = 0x000C;
      break;
    default: break;  // not a function this BIOS offers: registers unchanged
  }
}

uint16_t MachineCore::TextSegment() const { return Bda().Mode() == 7 ? 0xB000 : 0xB800; }

void MachineCore::SetVideoMode(uint8_t requested) {
  bool keepMemory = requested & 0x80;
  uint8_t mode = requested & 0x7F;
  if (options_.adapter == Adapter::Mda) mode = 7;  // the monochrome card has its one mode
  if (mode > 3 && mode != 7) return;               // graphics modes are not part of this machine
  if (mode == 7 && options_.adapter == Adapter::Cga) return;

  BiosDataArea area = Bda();
  int columns = mode < 2 ? 40 : 80;
  area.SetByte(bda::VideoMode, mode);
  area.SetWord(bda::Columns, uint16_t(columns));
  area.SetWord(bda::PageBytes, uint16_t(columns == 40 ? 0x0800 : 0x1000));
  area.SetWord(bda::PageStart, 0);
  for (int page = 0; page < 8; ++page) area.SetCursor(page, 0, 0);
  area.SetByte(bda::ActivePage, 0);
  area.SetWord(bda::CrtcPort, mode == 7 ? 0x3B4 : 0x3D4);
  bool mono = mode == 7;
  area.SetByte(bda::CursorStart, mono ? 0x0B : 0x06);
  area.SetByte(bda::CursorEnd, mono ? 0x0C : 0x07);

  card_.LoadModeSet();
  if (IsEgaOrVga()) {
    area.SetByte(bda::LastRow, 24);
    area.SetWord(bda::GlyphHeight, uint16_t(card_.glyphHeight));
  }
  if (!keepMemory) {
    uint16_t segment = TextSegment();
    for (uint16_t offset = 0; offset < 0x8000; offset += 2) {
      *At(segment, offset) = ' ';
      *At(segment, uint16_t(offset + 1)) = 0x07;
    }
  }
  timeline_.Record(nowNs_, TimelineEvent::Kind::Mode, mode);
}

// Rows follow from the display's scan lines and the glyph height, as the EGA/VGA BIOS sets them.
void MachineCore::RecalculateRows(int glyphHeight) {
  int rows = card_.ScanLines() / glyphHeight;
  Bda().SetByte(bda::LastRow, uint8_t(rows - 1));
  Bda().SetWord(bda::GlyphHeight, uint16_t(glyphHeight));
  Bda().SetWord(bda::PageBytes, uint16_t(rows * Bda().Columns() * 2));
}

void MachineCore::LoadCharacterSet(Registers& r) {
  if (!IsEgaOrVga()) return;  // CGA and MDA have their character sets in ROM only
  uint8_t subfunction = LowByte(r.ax);
  bool recalculate = subfunction & 0x10;
  switch (subfunction & 0x0F) {
    case 0x00: {  // user set: ES:BP table, CX glyphs from code DX, BH bytes each, block BL
      int height = HighByte(r.bx) ? HighByte(r.bx) : 16;
      if (height > 32) return;
      for (uint32_t i = 0; i < r.cx; ++i) {
        uint32_t code = r.dx + i;
        if (code > 255) break;
        for (int line = 0; line < 32; ++line)
          card_.userGlyphs[code * 32 + line] =
              line < height ? *At(r.es, uint16_t(r.bp + i * height + line)) : 0;
      }
      card_.UseSet(CharacterSet::User, height);
      break;
    }
    case 0x01: card_.UseSet(CharacterSet::Rom8x14, 14); break;  // ROM 8x14
    case 0x02: card_.UseSet(CharacterSet::Rom8x8, 8); break;    // ROM 8x8
    case 0x04:                                                  // ROM 8x16 (VGA)
      if (options_.adapter != Adapter::Vga) return;
      card_.UseSet(CharacterSet::Rom8x16, 16);
      break;
    default: return;
  }
  if (recalculate) RecalculateRows(card_.glyphHeight);
}

void MachineCore::ScrollWindow(int lines, uint8_t attribute, int top, int left, int bottom, int right, bool up) {
  int columns = Bda().Columns();
  int rows = IsEgaOrVga() ? Bda().Byte(bda::LastRow) + 1 : 25;
  if (top > bottom || left > right) return;
  right = std::min(right, columns - 1);  // a window past the screen's edge ends at the edge, as the BIOS
  bottom = std::min(bottom, rows - 1);   // clips it: rows from the BIOS data area on EGA and VGA
  int height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;
  uint16_t segment = TextSegment();
  uint16_t page = Bda().Word(bda::PageStart);
  auto cell = [&](int row, int column) { return At(segment, uint16_t(page + (row * columns + column) * 2)); };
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

void MachineCore::Beep(uint16_t divisor, uint64_t durationNs) {
  PortOut(0x43, 0xB6);
  PortOut(0x42, uint8_t(divisor));
  PortOut(0x42, uint8_t(divisor >> 8));
  uint8_t gate = speaker_.ReadGate(nowNs_);
  PortOut(0x61, uint8_t(gate | 3));
  Spend(durationNs);  // the BIOS waits out the beep; keys, ticks and frames go on meanwhile
  PortOut(0x61, uint8_t(gate & 0xFC));
}

void MachineCore::TeletypeOutput(uint8_t character) {
  int page = Bda().Page();
  uint16_t cursor = Bda().Cursor(page);
  int column = LowByte(cursor), row = HighByte(cursor);
  int columns = Bda().Columns();
  int lastRow = IsEgaOrVga() ? Bda().Byte(bda::LastRow) : 24;
  uint16_t segment = TextSegment();
  uint16_t pageStart = Bda().Word(bda::PageStart);
  switch (character) {
    case 7: Beep(BellDivisor, BellNs); return;
    case 8: if (column > 0) --column; break;
    case 10: ++row; break;
    case 13: column = 0; break;
    default:
      *At(segment, uint16_t(pageStart + (row * columns + column) * 2)) = character;
      if (++column >= columns) {
        column = 0;
        ++row;
      }
      break;
  }
  if (row > lastRow) {
    uint8_t attribute = *At(segment, uint16_t(pageStart + (lastRow * columns + column) * 2 + 1));
    ScrollWindow(1, attribute, 0, 0, lastRow, columns - 1, true);
    row = lastRow;
  }
  Bda().SetCursor(page, uint8_t(column), uint8_t(row));
}

DisplayState MachineCore::Display() const { return DisplayAt(nowNs_); }

DisplayState MachineCore::DisplayAt(uint64_t atNs) const {
  DisplayState state;
  ConstBiosDataArea area = Bda();
  state.mode = area.Mode();
  state.columns = area.Columns();
  state.rows = IsEgaOrVga() ? area.Byte(bda::LastRow) + 1 : 25;
  state.page = At(TextSegment(), area.Word(bda::PageStart));
  uint16_t cursor = area.Cursor(area.Page());
  state.cursorColumn = LowByte(cursor) + 1;
  state.cursorRow = HighByte(cursor) + 1;
  state.cursorStart = area.Byte(bda::CursorStart);
  state.cursorEnd = area.Byte(bda::CursorEnd);
  // A start line with bit 5 set, or after the end line, shows no cursor.
  state.cursorShown = !(state.cursorStart & 0x20) && (state.cursorStart & 0x1F) <= (state.cursorEnd & 0x1F);
  state.characterSet = card_.characterSet;
  state.glyphHeight = card_.glyphHeight;
  state.glyphs = card_.Glyphs();
  state.glyphStride = card_.GlyphStride();
  state.cellWidth = card_.CellWidth();
  state.scanLines = card_.ScanLines();
  BlinkPhases phases = card_.PhasesAt(atNs);
  state.blinkVisible = phases.blinkVisible;
  state.cursorBlinkOn = phases.cursorOn;
  state.monochrome = options_.adapter == Adapter::Mda;
  return state;
}
