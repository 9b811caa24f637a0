// Every cell the toolkit writes goes through here. On a CGA, touching text memory while the beam
// draws makes snow, so with the snow flag on each write waits for a retrace to begin.
#include "pc/machine.h"
#include "toolkit/toolkit.h"
#include "toolkit/toolkit_internal.h"

namespace {

const uint16_t CrtStatusPort = 0x3DA;
const uint8_t Blanking = 0x01;
const uint8_t VerticalRetrace = 0x08;

// A write may go ahead during a vertical retrace, or as a horizontal blank begins (bit 0 going from 0
// to 1). Arriving in a retrace, it goes at once; arriving in a blank, it waits for the blank to end
// and the next to begin, unless a retrace comes first.
void WaitForRetrace() {
  uint8_t status = PortIn(CrtStatusPort);
  while ((status & Blanking) && !(status & VerticalRetrace)) status = PortIn(CrtStatusPort);
  while (!(status & (Blanking | VerticalRetrace))) status = PortIn(CrtStatusPort);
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
