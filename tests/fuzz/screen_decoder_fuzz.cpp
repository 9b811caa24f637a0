// Any stream, any count, any region: the decoder writes only inside its region, reads no byte past
// the count (the stream lies in a buffer of exactly count bytes) and always comes back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "images/unpack_screen_image.h"
#include "tests/support/text_memory_only.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  uint16_t offset = uint16_t((data[0] | data[1] << 8) & 0x7FFE);
  uint16_t bytes = uint16_t((data[2] | data[3] << 8) % (0x8001 - offset));
  uint16_t count = uint16_t(data[4] | data[5] << 8);
  size_t available = size - 6;
  if (count > available) count = uint16_t(available);
  std::vector<uint8_t> stream(data + 6, data + 6 + count);  // exactly count bytes

  text_memory_only::AllowedSegment = 0xB800;
  text_memory_only::AllowedStart = offset;
  text_memory_only::AllowedEnd = uint32_t(offset) + bytes;
  UnpackScreenImage(stream.data(), ScreenRegion{0xB800, offset, bytes}, count);
  return 0;
}
