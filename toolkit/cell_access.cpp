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

// With the snow flag on, interrupts go off until the write is done, so the retrace is not missed.
void AwaitSafeWrite() {
  if (!SnowFlag) return;
  DisableInterrupts();
  WaitForRetrace();
}

void EndWrite() {
  if (SnowFlag) EnableInterrupts();
}

}  // namespace

void WriteCell(uint16_t offset, uint16_t cell) {
  AwaitSafeWrite();
  PokeWord(ToolkitSegment, offset, cell);
  EndWrite();
}

void WriteCharacter(uint16_t offset, uint8_t character) {
  AwaitSafeWrite();
  PokeByte(ToolkitSegment, offset, character);
  EndWrite();
}
