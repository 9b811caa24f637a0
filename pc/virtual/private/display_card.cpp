#include "pc/virtual/private/display_card.h"

#include "pc/virtual/private/display_timing.h"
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
