// The BIOS data area at 0040:0000, as named fields over the memory image, so that what the program
// reads directly is what the BIOS services keep.
#pragma once

#include "pc/virtual/private/inside_only.h"

#include <cstdint>

// Offsets from 0040:0000.
namespace BiosDataOffset {
const uint16_t Equipment = 0x10;       // word: the equipment list; bits 4-5 the display at start
const uint16_t KeyBufferHead = 0x1A;   // word: offset (from 0040h) of the next key to read
const uint16_t KeyBufferTail = 0x1C;   // word: offset of the next free slot
const uint16_t KeyBufferStart = 0x1E;  // the ring of 16 words, 1Eh-3Dh
const uint16_t KeyBufferEnd = 0x3E;
const uint16_t VideoMode = 0x49;       // byte
const uint16_t Columns = 0x4A;         // word
const uint16_t PageBytes = 0x4C;       // word
const uint16_t PageStart = 0x4E;       // word: offset of the displayed page in text memory
const uint16_t CursorPositions = 0x50; // 8 words: column low, row high, one per page
const uint16_t CursorEnd = 0x60;       // byte: cursor end scan line
const uint16_t CursorStart = 0x61;     // byte: cursor start scan line
const uint16_t ActivePage = 0x62;      // byte
const uint16_t CrtcPort = 0x63;        // word: 3D4h colour, 3B4h mono
const uint16_t TickCount = 0x6C;       // dword: timer ticks since midnight
const uint16_t MidnightFlag = 0x70;    // byte
const uint16_t BreakFlag = 0x71;       // byte: bit 7 set once Ctrl-Break was pressed
const uint16_t KeyBufferFirst = 0x80;  // word: where the keyboard ring starts (AT BIOS)
const uint16_t KeyBufferLimit = 0x82;  // word: where it ends
const uint16_t LastRow = 0x84;         // byte: rows - 1 (EGA/VGA)
const uint16_t GlyphHeight = 0x85;     // word: scan lines per character (EGA/VGA)
const uint16_t EgaInfo = 0x87;         // byte
const uint16_t EgaSwitches = 0x88;     // byte
}  // namespace BiosDataOffset

class ConstBiosDataArea {
 public:
  explicit ConstBiosDataArea(const uint8_t* base) : base_(base) {}
  uint8_t Byte(uint16_t offset) const { return base_[offset]; }
  uint16_t Word(uint16_t offset) const { return uint16_t(base_[offset] | (base_[offset + 1] << 8)); }
  uint32_t Dword(uint16_t offset) const { return Word(offset) | (uint32_t(Word(offset + 2)) << 16); }

  uint8_t Mode() const { return Byte(BiosDataOffset::VideoMode); }
  int Columns() const { return Word(BiosDataOffset::Columns); }
  int Page() const { return Byte(BiosDataOffset::ActivePage); }
  uint16_t Cursor(int page) const { return Word(uint16_t(BiosDataOffset::CursorPositions + 2 * (page & 7))); }
  uint32_t Ticks() const { return Dword(BiosDataOffset::TickCount); }
  // Where the mode's text memory starts: B000h for the monochrome mode 7, B800h for the colour modes.
  uint16_t TextSegment() const { return Mode() == 7 ? 0xB000 : 0xB800; }

  // The keyboard ring.
  bool KeyBufferEmpty() const { return Word(BiosDataOffset::KeyBufferHead) == Word(BiosDataOffset::KeyBufferTail); }
  uint16_t FirstKey() const { return Word(Word(BiosDataOffset::KeyBufferHead)); }  // the next key to read

 protected:
  static uint16_t NextKeySlot(uint16_t slot) {
    slot = uint16_t(slot + 2);
    return slot >= BiosDataOffset::KeyBufferEnd ? BiosDataOffset::KeyBufferStart : slot;
  }
  const uint8_t* base_;
};

class BiosDataArea : public ConstBiosDataArea {
 public:
  explicit BiosDataArea(uint8_t* base) : ConstBiosDataArea(base), writable_(base) {}
  void SetByte(uint16_t offset, uint8_t value) { writable_[offset] = value; }
  void SetWord(uint16_t offset, uint16_t value) {
    writable_[offset] = uint8_t(value);
    writable_[offset + 1] = uint8_t(value >> 8);
  }
  void SetDword(uint16_t offset, uint32_t value) {
    SetWord(offset, uint16_t(value));
    SetWord(uint16_t(offset + 2), uint16_t(value >> 16));
  }
  void SetCursor(int page, uint8_t column, uint8_t row) {
    SetWord(uint16_t(BiosDataOffset::CursorPositions + 2 * (page & 7)), uint16_t((row << 8) | column));
  }

  // The keyboard ring: a key goes in at the tail unless the ring is full (the BIOS drops it then),
  // and comes out at the head.
  bool StoreKey(uint16_t biosCode) {
    uint16_t tail = Word(BiosDataOffset::KeyBufferTail);
    if (NextKeySlot(tail) == Word(BiosDataOffset::KeyBufferHead)) return false;
    SetWord(tail, biosCode);
    SetWord(BiosDataOffset::KeyBufferTail, NextKeySlot(tail));
    return true;
  }
  uint16_t RemoveKey() {
    uint16_t head = Word(BiosDataOffset::KeyBufferHead);
    uint16_t key = Word(head);
    SetWord(BiosDataOffset::KeyBufferHead, NextKeySlot(head));
    return key;
  }
  void EmptyKeyBuffer() { SetWord(BiosDataOffset::KeyBufferHead, Word(BiosDataOffset::KeyBufferTail)); }

 private:
  uint8_t* writable_;
};
