#include "images/unpack_screen_image.h"

#include "images/screen_codes.h"
#include "pc/machine.h"

namespace {

const uint16_t RowBytes = 160;

// Fills cells from the write position on, as one block, dropping what would pass the region's end.
// Positions are counted from the region's start, in 32 bits so that they never wrap.
uint32_t FillCells(ScreenRegion region, uint32_t position, uint8_t character, uint8_t attribute,
                   uint16_t cells) {
  uint32_t end = position + 2u * cells;
  if (position + 2 <= region.bytes) {
    uint32_t room = (region.bytes - position) / 2;
    uint16_t written = cells < room ? cells : (uint16_t)room;
    FillWords(region.segment, (uint16_t)(region.offset + position), MakeWord(attribute, character),
              written);
  }
  return end;
}

}  // namespace

void UnpackScreenImage(const uint8_t* source, ScreenRegion destination, uint16_t count) {
  uint8_t attribute = 0;
  uint32_t rowStart = 0;
  uint32_t position = 0;
  uint16_t remaining = count;
  while (remaining > 0) {
    uint8_t code = *source++;
    --remaining;
    if (code >= FirstCharacterCode) {
      position = FillCells(destination, position, code, attribute, 1);
    } else if (code <= LastForegroundCode) {
      attribute = (uint8_t)((attribute & 0xF0) | code);
    } else if (code <= LastBackgroundCode) {
      attribute = (uint8_t)((attribute & 0x8F) | ((code - FirstBackgroundCode) << 4));
    } else if (code == NextRowCode) {
      rowStart += RowBytes;
      position = rowStart;
    } else if (code == SpaceRunCode) {
      if (remaining < 1) return;
      uint8_t length = *source++;
      --remaining;
      position = FillCells(destination, position, ' ', attribute, (uint16_t)(length + 1));
    } else if (code == CharRunCode) {
      if (remaining < 2) return;
      uint8_t length = *source++;
      uint8_t character = *source++;
      remaining -= 2;
      position = FillCells(destination, position, character, attribute, (uint16_t)(length + 1));
    } else if (code == ToggleBlinkCode) {
      attribute ^= 0x80;
    }
    // The codes between do nothing.
  }
}
