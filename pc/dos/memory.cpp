// Memory at segment:offset through FS, so that DS and ES, which the compiled code relies on, stay as
// they are; word fills and copies with rep stosw and rep movsw, 16-bit offsets wrapping as on the
// real machine.
#include "pc/machine.h"

uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%%bx), %0" : "=q"(value) : "r"(segment), "b"(offset) : "memory");
  return value;
}

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%%bx), %0" : "=r"(value) : "r"(segment), "b"(offset) : "memory");
  return value;
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%%bx)" : : "r"(segment), "b"(offset), "q"(value) : "memory");
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %w0, %%fs\n\tmovw %2, %%fs:(%%bx)" : : "r"(segment), "b"(offset), "r"(value) : "memory");
}

void FillWords(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
  asm volatile("pushw %%es\n\tmovw %w2, %%es\n\trep stosw\n\tpopw %%es"
               : "+D"(offset), "+c"(count)
               : "r"(segment), "a"(value)
               : "memory");
}

// A target that starts inside the source, further up, is copied from the end down (std), so that
// overlapping blocks come out as if copied through a buffer.
void CopyWords(uint16_t targetSegment, uint16_t targetOffset, uint16_t sourceSegment, uint16_t sourceOffset,
               uint16_t count) {
  if (count == 0) return;
  uint32_t target = ((uint32_t)targetSegment << 4) + targetOffset;
  uint32_t source = ((uint32_t)sourceSegment << 4) + sourceOffset;
  bool downwards = target > source && target < source + 2u * count;
  if (downwards) {
    targetOffset = (uint16_t)(targetOffset + 2 * (count - 1));
    sourceOffset = (uint16_t)(sourceOffset + 2 * (count - 1));
  }
  asm volatile(
      "pushw %%ds\n\tpushw %%es\n\t"
      "movw %w3, %%es\n\tmovw %w4, %%ds\n\t"
      "testb %5, %5\n\tjz 1f\n\tstd\n"
      "1:\trep movsw\n\tcld\n\t"
      "popw %%es\n\tpopw %%ds"
      : "+D"(targetOffset), "+S"(sourceOffset), "+c"(count)
      : "r"(targetSegment), "r"(sourceSegment), "q"((uint8_t)downwards)
      : "memory", "cc");
}

// What a compiler may call for a block copy or fill even in freestanding code: the program's own
// memory, in DS = ES.
extern "C" void* memcpy(void* target, const void* source, unsigned long bytes) {
  void* start = target;
  asm volatile("rep movsb" : "+D"(target), "+S"(source), "+c"(bytes) : : "memory");
  return start;
}

extern "C" void* memmove(void* target, const void* source, unsigned long bytes) {
  if ((const char*)target <= (const char*)source || (const char*)target >= (const char*)source + bytes)
    return memcpy(target, source, bytes);
  void* start = target;
  char* lastTarget = (char*)target + bytes - 1;
  const char* lastSource = (const char*)source + bytes - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(lastTarget), "+S"(lastSource), "+c"(bytes) : : "memory");
  return start;
}

extern "C" void* memset(void* target, int value, unsigned long bytes) {
  void* start = target;
  asm volatile("rep stosb" : "+D"(target), "+c"(bytes) : "a"(value) : "memory");
  return start;
}

extern "C" int memcmp(const void* first, const void* second, unsigned long bytes) {
  const unsigned char* a = (const unsigned char*)first;
  const unsigned char* b = (const unsigned char*)second;
  for (; bytes > 0; --bytes, ++a, ++b)
    if (*a != *b) return *a - *b;
  return 0;
}
