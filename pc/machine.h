// The only way the program touches the machine.
//
// Everything in app/, images/, toolkit/ and console/ reaches memory, ports, interrupts and the end of
// the process through these few primitives. On a real PC they are a handful of instructions each
// (pc/dos/); on Linux they are served by the virtual PC (pc/virtual/). Nothing here may need a heap,
// exceptions or a library: this header is compiled freestanding, for 16-bit real mode as well.
#pragma once

#include <stdint.h>

// The register block of a software interrupt. Byte registers are the halves of their words.
struct Registers {
  uint16_t ax, bx, cx, dx, si, di, bp, ds, es;
  uint16_t flags;
};

const uint16_t CarryFlag = 0x0001;
const uint16_t ZeroFlag = 0x0040;

inline uint8_t HighByte(uint16_t word) { return (uint8_t)(word >> 8); }
inline uint8_t LowByte(uint16_t word) { return (uint8_t)word; }
inline uint16_t MakeWord(uint8_t high, uint8_t low) { return (uint16_t)((high << 8) | low); }

struct FarPointer {
  uint16_t segment, offset;
};

// Memory at segment:offset (text memory at B800h and B000h, the BIOS data area at 0040h).
uint8_t PeekByte(uint16_t segment, uint16_t offset);
uint16_t PeekWord(uint16_t segment, uint16_t offset);
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);
// count words of value from segment:offset on (rep stosw).
void FillWords(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count);
// count words from source to target; overlapping blocks come out as if copied through a buffer.
void CopyWords(uint16_t targetSegment, uint16_t targetOffset, uint16_t sourceSegment,
               uint16_t sourceOffset, uint16_t count);

// I/O ports (timer 42h/43h, speaker gate 61h, CRT status 3DAh).
uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// Maskable interrupts off and on again (cli, sti).
void DisableInterrupts();
void EnableInterrupts();

// A software interrupt: the registers go in, and come back as the service left them, flags included.
void CallInterrupt(uint8_t number, Registers& registers);

// The far address of one of the program's interrupt handlers, to be set as a vector. A handler is
// called with interrupts off and returns with iret; it may only touch program-wide values.
typedef void (*InterruptHandler)();
FarPointer HandlerAddress(InterruptHandler handler);

// The far address of a read-only table of the program's own, for a service that takes one in a
// register pair (ES:BP for a character set). Valid until the next call.
FarPointer TableAddress(const void* table, uint16_t length);

// Ends the process with an exit code (DOS function 4Ch). Does not return.
[[noreturn]] void EndProcess(uint8_t exitCode);

// Interrupt vectors, read and set through DOS (functions 35h and 25h).
inline FarPointer GetInterruptVector(uint8_t number) {
  Registers registers = {};
  registers.ax = MakeWord(0x35, number);
  CallInterrupt(0x21, registers);
  FarPointer vector = {registers.es, registers.bx};
  return vector;
}

inline void SetInterruptVector(uint8_t number, FarPointer vector) {
  Registers registers = {};
  registers.ax = MakeWord(0x25, number);
  registers.ds = vector.segment;
  registers.dx = vector.offset;
  CallInterrupt(0x21, registers);
}

// Program-wide values that change while the program runs are kept together, so that every run starts
// with them exactly as the program image holds them, as a freshly loaded process does.
#define PROGRAM_STATE __attribute__((section("quorvale_state")))
