#include "pc/virtual/private/memory_image.h"

#include <cstdio>

MemoryImage::MemoryImage() : bytes_(static_cast<uint8_t*>(std::calloc(0x100000, 1))) {
  if (!bytes_) {
    std::fputs("virtual PC: no memory for the machine's 1 MiB\n", stderr);
    std::abort();
  }
}

void MemoryImage::SetVector(uint8_t number, FarPointer address) {
  uint8_t* entry = &bytes_[number * 4];
  entry[0] = uint8_t(address.offset);
  entry[1] = uint8_t(address.offset >> 8);
  entry[2] = uint8_t(address.segment);
  entry[3] = uint8_t(address.segment >> 8);
}
