#include "pc/virtual/private/dos_services.h"

#include "pc/virtual/dos_clock.h"
#include "pc/virtual/private/memory_image.h"
#include "pc/virtual/private/service_bus.h"

namespace {

// A DOS function costs 40 us in all: its dispatcher and the work behind it, beyond the interrupt's own.
const uint64_t DispatchNs = 30000;

// Where DOS's own code stands: its Ctrl-C handler, which a program replaces.
const FarPointer DosBreakHandler = {0x0070, 0x0100};

}  // namespace

DosServices::DosServices(ServiceBus& bus) : bus_(bus), memory_(bus.Memory()) {
  memory_.SetVector(0x23, DosBreakHandler);
}

bool DosServices::Serve(Registers& r) {
  bus_.AdvanceClock(DispatchNs);
  switch (HighByte(r.ax)) {
    case 0x25: memory_.SetVector(LowByte(r.ax), FarPointer{r.ds, r.dx}); return true;  // vector AL to DS:DX
    case 0x2C: TimeOfDay(r); return true;                                              // time of day
    case 0x35: {                                                                       // vector AL to ES:BX
      FarPointer vector = memory_.Vector(LowByte(r.ax));
      r.bx = vector.offset;
      r.es = vector.segment;
      return true;
    }
    case 0x40: Write(r); return true;  // write CX bytes from DS:DX to handle BX
    case 0x00:  // terminate
    case 0x4C:  // terminate with exit code AL
      bus_.EndProcess(HighByte(r.ax) == 0x4C ? LowByte(r.ax) : 0);
      return true;  // not reached: the run has left the program
    default: return false;  // not a function this DOS offers
  }
}

// All but the time and a vector read may change memory.
bool DosServices::MayChangeMemory(const Registers& r) const {
  uint8_t function = HighByte(r.ax);
  return function != 0x2C && function != 0x35;
}

// CH hours, CL minutes, DH seconds, DL hundredths: from the tick count as DOS's clock converts it,
// so that it moves only with the tick.
void DosServices::TimeOfDay(Registers& r) const {
  uint32_t centiseconds = DosCentisecondsAtTick(memory_.BiosData().Ticks());
  uint32_t seconds = centiseconds / 100;
  r.cx = MakeWord(uint8_t(seconds / 3600), uint8_t(seconds / 60 % 60));
  r.dx = MakeWord(uint8_t(seconds % 60), uint8_t(centiseconds % 100));
}

// Standard output and error are the screen, written as a teletype; other handles take the bytes
// and show nothing. AX the count written, carry clear.
void DosServices::Write(Registers& r) {
  if (r.bx == 1 || r.bx == 2) {
    TakeCtrlC();
    for (uint16_t i = 0; i < r.cx; ++i) {
      uint8_t character = memory_.Byte(r.ds, uint16_t(r.dx + i));
      standardOutput_.push_back(char(character));
      Registers teletype = {};
      teletype.ax = MakeWord(0x0E, character);
      bus_.CallService(0x10, teletype);
    }
  }
  r.ax = r.cx;
  r.flags &= uint16_t(~CarryFlag);
}

// The console device checks for Ctrl-C before it writes; one waiting is taken and runs interrupt 23h.
void DosServices::TakeCtrlC() {
  BiosDataArea area = memory_.BiosData();
  if (area.KeyBufferEmpty() || LowByte(area.FirstKey()) != 0x03) return;
  area.RemoveKey();
  bus_.RunVector(0x23);
}
