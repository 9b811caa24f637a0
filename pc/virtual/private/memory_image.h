// The machine's 1 MiB of real-mode memory: the interrupt vectors at 0000:0000, the BIOS data area at
// 0040:0000, text memory at B000h and B800h. The BIOS and DOS keep their state where a PC keeps it,
// here, so that what the program reads directly is what they keep.
#pragma once

#include "pc/virtual/private/inside_only.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "pc/machine.h"
#include "pc/virtual/private/bios_data_area.h"

class MemoryImage {
 public:
  MemoryImage();  // every byte zero
  MemoryImage(const MemoryImage&) = delete;
  MemoryImage& operator=(const MemoryImage&) = delete;

  // The byte at segment:offset. An address past 1 MiB wraps to its start, as on a PC whose A20 line is off.
  uint8_t* ByteAt(uint16_t segment, uint16_t offset) { return &bytes_[Linear(segment, offset)]; }
  const uint8_t* ByteAt(uint16_t segment, uint16_t offset) const { return &bytes_[Linear(segment, offset)]; }
  uint8_t Byte(uint16_t segment, uint16_t offset) const { return *ByteAt(segment, offset); }
  // Low byte first; the high byte's offset wraps within the segment.
  uint16_t Word(uint16_t segment, uint16_t offset) const {
    return uint16_t(Byte(segment, offset) | (Byte(segment, uint16_t(offset + 1)) << 8));
  }
  void SetByte(uint16_t segment, uint16_t offset, uint8_t value) { *ByteAt(segment, offset) = value; }

  // The interrupt vectors: four bytes each from 0000:0000, the offset's word before the segment's.
  FarPointer Vector(uint8_t number) const {
    return FarPointer{Word(0, uint16_t(number * 4 + 2)), Word(0, uint16_t(number * 4))};
  }
  void SetVector(uint8_t number, FarPointer address);

  // The BIOS data area's fields (bios_data_area.h).
  BiosDataArea BiosData() { return BiosDataArea(&bytes_[0x400]); }
  ConstBiosDataArea BiosData() const { return ConstBiosDataArea(&bytes_[0x400]); }

 private:
  static uint32_t Linear(uint16_t segment, uint16_t offset) { return ((uint32_t(segment) << 4) + offset) & 0xFFFFF; }

  // calloc hands a block this large as fresh zero pages, so what the program never touches costs the
  // host no memory (a board's service runs a machine for every caller).
  struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<uint8_t[], FreeBytes> bytes_;
};
