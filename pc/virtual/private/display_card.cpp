#include "pc/virtual/private/display_card.h"

#include "pc/virtual/private/display_timing.h"
#include "pc/virtual/private/memory_image.h"
#include "pc/virtual/private/rom_fonts.h"

uint8_t DisplayCard::Status(uint64_t nowNs) const { return CrtStatus(adapter, nowNs); }

void DisplayCard::LoadModeSet() {
  switch (adapter) {
    case Adapter::Vga: UseSet(CharacterSet::Rom8x16, 16); break;
    case Adapter::Ega: UseSet(CharacterSet::Rom8x14, 14); break;
    case Adapter::Cga: UseSet(CharacterSet::Rom8x8, 8); break;
    case Adapter::Mda: UseSet(CharacterSet::Rom8x14, 14); break;
  }
}

const uint8_t* DisplayCard::Glyphs() const {
  switch (characterSet) {
    case CharacterSet::Rom8x16: return RomFont8x16;
    case CharacterSet::Rom8x14: return RomFont8x14;
    case CharacterSet::Rom8x8: return RomFont8x8;
    case CharacterSet::User: return userGlyphs.data();
  }
  return RomFont8x16;
}

DisplayState DisplayCard::ShownAt(const MemoryImage& memory, uint64_t atNs) const {
  DisplayState state;
  ConstBiosDataArea area = memory.BiosData();
  state.mode = area.Mode();
  state.columns = area.Columns();
  state.rows = TextRows(area);
  state.page = memory.ByteAt(area.TextSegment(), area.Word(BiosDataOffset::PageStart));
  uint16_t cursor = area.Cursor(area.Page());
  state.cursorColumn = LowByte(cursor) + 1;
  state.cursorRow = HighByte(cursor) + 1;
  state.cursorStart = area.Byte(BiosDataOffset::CursorStart);
  state.cursorEnd = area.Byte(BiosDataOffset::CursorEnd);
  // A start line with bit 5 set, or after the end line, shows no cursor.
  state.cursorShown = !(state.cursorStart & 0x20) && (state.cursorStart & 0x1F) <= (state.cursorEnd & 0x1F);
  state.characterSet = characterSet;
  state.glyphHeight = glyphHeight;
  state.glyphs = Glyphs();
  state.glyphStride = GlyphStride();
  state.cellWidth = CellWidth();
  state.scanLines = ScanLines();
  BlinkPhases phases = PhasesAt(atNs);
  state.blinkVisible = phases.blinkVisible;
  state.cursorBlinkOn = phases.cursorOn;
  state.monochrome = adapter == Adapter::Mda;
  return state;
}
