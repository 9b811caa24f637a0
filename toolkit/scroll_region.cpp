// Moves a block of the page up one row and blanks the characters of the row it leaves.
#include "pc/machine.h"
#include "toolkit/toolkit.h"
#include "toolkit/toolkit_internal.h"

namespace {

const uint8_t ScrollUp = 0;

// A move goes through a buffer from the program's heap. With nothing free there is no buffer, not
// even for an empty block.
bool TakeMoveBuffer(uint16_t bytes) {
  return ToolkitFreeHeapBytes > 0 && bytes <= ToolkitFreeHeapBytes;
}

}  // namespace

void ScrollRegion(uint8_t direction, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  if (direction != ScrollUp || x2 < x1) return;
  uint8_t width = (uint8_t)(x2 - x1 + 1);
  uint8_t rows = y2 > y1 ? (uint8_t)(y2 - y1) : 0;  // rows y1+1 .. y2; none when y1 >= y2
  if (!TakeMoveBuffer((uint16_t)(rows * width * 2))) {
    ToolkitLastError = ToolkitErrorNoMemory;
  } else {
    for (uint8_t row = y1; row < y2; ++row)
      CopyWords(ToolkitSegment, CellOffset(x1, row), ToolkitSegment, CellOffset(x1, (uint8_t)(row + 1)), width);
  }
  uint16_t offset = CellOffset(x1, y2);
  for (uint8_t i = 0; i < width; ++i, offset += 2) WriteCharacter(offset, ' ');
}
