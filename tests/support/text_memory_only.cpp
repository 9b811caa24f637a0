#include "tests/support/text_memory_only.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/machine.h"

namespace text_memory_only {
uint8_t Memory[0x10000];
uint32_t AllowedStart = 0, AllowedEnd = 0x10000;
uint16_t AllowedSegment = 0xB800;
uint64_t BytesWritten = 0;
}  // namespace text_memory_only

using namespace text_memory_only;

namespace {
void CheckWrite(uint16_t segment, uint32_t offset, uint32_t bytes) {
  if (segment != AllowedSegment || offset < AllowedStart || offset + bytes > AllowedEnd) {
    std::fprintf(stderr, "write of %u bytes at %04X:%04X outside %04X:%04X-%04X\n", bytes, segment, offset,
                 AllowedSegment, AllowedStart, AllowedEnd);
    std::abort();
  }
}
}  // namespace

uint8_t PeekByte(uint16_t, uint16_t offset) { return Memory[offset]; }
uint16_t PeekWord(uint16_t, uint16_t offset) { return uint16_t(Memory[offset] | Memory[uint16_t(offset + 1)] << 8); }
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  CheckWrite(segment, offset, 1);
  BytesWritten += 1;
  Memory[offset] = value;
}
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  CheckWrite(segment, offset, 2);
  BytesWritten += 2;
  Memory[offset] = uint8_t(value);
  Memory[offset + 1] = uint8_t(value >> 8);
}
void FillWords(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
  CheckWrite(segment, offset, 2u * count);
  BytesWritten += 2u * count;
  for (uint32_t i = 0; i < count; ++i) {
    Memory[offset + 2 * i] = uint8_t(value);
    Memory[offset + 2 * i + 1] = uint8_t(value >> 8);
  }
}
void CopyWords(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) { std::abort(); }
uint8_t PortIn(uint16_t) { std::abort(); }
void PortOut(uint16_t, uint8_t) { std::abort(); }
void DisableInterrupts() {}
void EnableInterrupts() {}
void CallInterrupt(uint8_t, Registers&) { std::abort(); }
FarPointer HandlerAddress(InterruptHandler) { std::abort(); }
FarPointer TableAddress(const void*, uint16_t) { std::abort(); }
void EndProcess(uint8_t) { std::abort(); }
