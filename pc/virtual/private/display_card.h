// The display adapter's own state: which card it is, its raster timing and blink counter, and its
// character generator (a ROM set, or 256 glyphs of a user set loaded into its RAM); and the picture
// it shows of text memory.
#pragma once

#include "pc/virtual/private/inside_only.h"

#include <cstdint>
#include <vector>

#include "pc/virtual/machine_types.h"
#include "pc/virtual/private/bios_data_area.h"

class MemoryImage;

struct DisplayCard {
  explicit DisplayCard(Adapter adapter) : adapter(adapter), userGlyphs(256 * 32, 0) {}

  bool IsEgaOrVga() const { return adapter == Adapter::Vga || adapter == Adapter::Ega; }
  int ScanLines() const { return GeometryOf(adapter).scanLines; }
  int CellWidth() const { return GeometryOf(adapter).cellWidth; }
  uint64_t FramePeriodNs() const { return FramePeriodNsOf(adapter); }
  // Its blink and cursor counters at that moment.
  BlinkPhases PhasesAt(uint64_t nowNs) const { return BlinkPhasesAt(nowNs, FramePeriodNs()); }
  // The CRT status register (3DAh colour, 3BAh monochrome) at that moment.
  uint8_t Status(uint64_t nowNs) const;

  // The ROM set a mode set loads on this card.
  void LoadModeSet();
  void UseSet(CharacterSet set, int height) {
    characterSet = set;
    glyphHeight = height;
  }
  const uint8_t* Glyphs() const;
  int GlyphStride() const { return characterSet == CharacterSet::User ? 32 : glyphHeight; }

  // Rows on the screen: as the EGA/VGA BIOS set them in the BIOS data area, 25 on CGA and MDA.
  int TextRows(ConstBiosDataArea biosData) const {
    return IsEgaOrVga() ? biosData.Byte(BiosDataOffset::LastRow) + 1 : 25;
  }
  // The picture at that moment: the displayed page of text memory, and the mode, rows and cursor the
  // BIOS keeps in its data area (they stand for the card's registers that the BIOS programs).
  DisplayState ShownAt(const MemoryImage& memory, uint64_t atNs) const;

  Adapter adapter;
  CharacterSet characterSet = CharacterSet::Rom8x16;
  int glyphHeight = 16;
  std::vector<uint8_t> userGlyphs;  // character-generator RAM: 256 glyphs of 32 bytes
};
