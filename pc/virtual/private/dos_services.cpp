// Interrupt 21h: the few DOS functions a program of this kind calls.
#include "pc/virtual/dos_clock.h"
#include "pc/virtual/private/machine_core.h"

void MachineCore::DosServices(Registers& r) {
  switch (HighByte(r.ax)) {
    case 0x25: {  // set interrupt vector AL to DS:DX
      uint16_t entry = uint16_t(LowByte(r.ax) * 4);
      *At(0, entry) = LowByte(r.dx);
      *At(0, uint16_t(entry + 1)) = HighByte(r.dx);
      *At(0, uint16_t(entry + 2)) = LowByte(r.ds);
      *At(0, uint16_t(entry + 3)) = HighByte(r.ds);
      break;
    }
    case 0x2C: {  // time of day, from the tick count as DOS's clock converts it, so it moves only with the tick
      uint32_t centiseconds = DosCentisecondsAtTick(Bda().Ticks());
      uint32_t seconds = centiseconds / 100;
      r.cx = MakeWord(uint8_t(seconds / 3600), uint8_t(seconds / 60 % 60));
      r.dx = MakeWord(uint8_t(seconds % 60), uint8_t(centiseconds % 100));
      break;
    }
    case 0x35: {  // get interrupt vector AL into ES:BX
      uint16_t entry = uint16_t(LowByte(r.ax) * 4);
      r.bx = MemoryWord(0, entry);
      r.es = MemoryWord(0, uint16_t(entry + 2));
      break;
    }
    case 0x40: {  // write CX bytes from DS:DX to handle BX; standard output and error are the screen
      if (r.bx == 1 || r.bx == 2) {
        // The console device checks for Ctrl-C first; one waiting runs interrupt 23h.
        if (!KeyBufferEmpty() && LowByte(MemoryWord(0x40, Bda().Word(bda::KeyBufferHead))) == 0x03) {
          RemoveKey();
          RunInterruptVector(0x23);
        }
        for (uint16_t i = 0; i < r.cx; ++i) {
          uint8_t character = *At(r.ds, uint16_t(r.dx + i));
          standardOutput_.push_back(char(character));
          TeletypeOutput(character);
        }
      }
      r.ax = r.cx;
      r.flags &= uint16_t(~CarryFlag);
      break;
    }
    case 0x00:                              // terminate
    case 0x4C: EndProcess(HighByte(r.ax) == 0 ? 0 : LowByte(r.ax));  // terminate with exit code AL
    default: break;  // not a function this DOS offers
  }
}
