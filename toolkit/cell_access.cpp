// Every cell the toolkit writes goes through here. On a CGA, touching text memory while the beam
// draws makes snow, so with the snow flag on each write waits for a retrace to begin.
#include "pc/machine.h"
#include "toolkit/toolkit.h"
#include "toolkit/toolkit_internal.h"

namespace {

const uint16_t CrtStatusPort = 0x3DA;
const uint8_t Blanking = 0x01;
const uint8_t VerticalRetrace = 0x08;

void WaitForRetrace() {
  while (PortIn(CrtStatusPort) & Blanking) {
  }
  while ((PortIn(CrtStatusPort) & (Blanking | VerticalRetrace)) == 0) {
  }
}

}  // namespace

void WriteCell(uint16_t offset, uint16_t cell) {
  if (!SnowFlag) {
    PokeWord(ToolkitSegment, offset, cell);
    return;
  }
  DisableInterrupts();
  WaitForRetrace();
  PokeWord(ToolkitSegment, offset, cell);
  EnableInterrupts();
}

void WriteCharacter(uint16_t offset, uint8_t character) {
  if (!SnowFlag) {
    PokeByte(ToolkitSegment, offset, character);
    return;
  }
  DisableInterrupts();
  WaitForRetrace();
  PokeByte(ToolkitSegment, offset, character);
  EnableInterrupts();
}
