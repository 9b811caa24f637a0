// DOSRUN.COM: the DOS side of the DOSBox harness. It runs QUORVALE.COM as its child, as a person at
// the DOS prompt would, with keys and looks at the page at chosen BIOS ticks, and writes down what
// it saw once the child has ended.
//
// RUN.TXT, one directive a line (ticks count from the child's start, in decimal):
//   start T        the BIOS tick count the child starts at (set at a tick's edge)
//   key K CODE     at tick K a key into the BIOS ring: CODE its BIOS word in hex
//   break K        at tick K Ctrl-Break as the BIOS raises it: ring emptied, INT 1Bh, a zero word
//   shot K         at tick K the visible page and the BIOS fields that go with it
//   hold K         at tick K the machine held still (for a screenshot) until Shift is pressed
//   stop K         from tick K the child's next DOS call ends it with exit code 124
//   memory P       the child gets a block of only P paragraphs
//   wait           a key is read before the child starts
//   mark           STARTED.FLG is made as the child starts (DOSBox's clock shim watches for it)
// Everything at a tick happens inside the timer's interrupt 1Ch, which calls no DOS function.
//
// Out: PAGES.BIN, each shot and one taken after the child ended, each a 16-byte header and the
// page's rows; RESULT.TXT: "exit CODE TYPE" and "vectors same|changed", or "error TEXT".
#include "pc/machine.h"

namespace {

const uint16_t Bios = 0x40;
const uint32_t TicksPerDay = 0x1800B0;

enum EventKind : uint8_t { KeyEvent, BreakEvent, ShotEvent, HoldEvent, StopEvent };

struct Event {
  uint32_t tick;
  EventKind kind;
  uint16_t code;
};

const unsigned MaxEvents = 96;
const unsigned MaxShots = 24;
const uint16_t ShotParagraphs = 502;  // 16 bytes of header and 50 rows of 160
const uint16_t ShotBytes = ShotParagraphs * 16;

}  // namespace

// A far address as a far jump takes it from memory: offset first.
struct JumpTarget {
  uint16_t offset, segment;
};

// Shared with tests/dos/runner_hooks.S.
extern "C" {
PROGRAM_STATE JumpTarget PreviousVideoVector = {0, 0};
PROGRAM_STATE JumpTarget PreviousDosVector = {0, 0};
PROGRAM_STATE uint16_t LastCharacterSetCall = 0;  // AX of the last mode set or character set load
PROGRAM_STATE uint8_t StopRequested = 0;
extern char VideoHook[];
extern char DosHook[];
}

namespace {

PROGRAM_STATE Event Events[MaxEvents] = {};
PROGRAM_STATE uint16_t EventCount = 0;
PROGRAM_STATE uint16_t NextEvent = 0;
PROGRAM_STATE uint32_t StartTick = 0;
PROGRAM_STATE uint16_t ChildParagraphs = 0;
PROGRAM_STATE uint8_t WaitFirst = 0;
PROGRAM_STATE uint8_t MarkStart = 0;
PROGRAM_STATE uint8_t Running = 0;
PROGRAM_STATE uint8_t EgaOrVga = 0;
PROGRAM_STATE uint16_t ShotSegment = 0;
PROGRAM_STATE uint16_t ShotCount = 0;

// ---- DOS ----------------------------------------------------------------------------------------

uint16_t DataSegment() {
  uint16_t segment;
  asm("movw %%ds, %0" : "=r"(segment));
  return segment;
}

uint16_t OffsetOf(const void* data) { return (uint16_t)(uintptr_t)data; }

bool Dos(Registers& registers) {
  CallInterrupt(0x21, registers);
  return (registers.flags & CarryFlag) == 0;
}

// Bytes from segment:offset onto the end of a file of the current folder (made anew when create).
bool WriteFile(const char* name, uint16_t segment, uint16_t offset, uint16_t bytes, bool create) {
  Registers registers = {};
  registers.ax = create ? 0x3C00 : 0x3D01;  // create, or open for writing
  registers.ds = DataSegment();
  registers.dx = OffsetOf(name);
  if (!Dos(registers)) return false;
  uint16_t handle = registers.ax;
  if (!create) {
    registers = Registers{};
    registers.ax = 0x4202;  // to the end
    registers.bx = handle;
    Dos(registers);
  }
  registers = Registers{};
  registers.ax = 0x4000;
  registers.bx = handle;
  registers.cx = bytes;
  registers.ds = segment;
  registers.dx = offset;
  bool written = Dos(registers) && registers.ax == bytes;
  registers = Registers{};
  registers.ax = 0x3E00;
  registers.bx = handle;
  Dos(registers);
  return written;
}

uint16_t Length(const char* text) {
  uint16_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

void Append(const char* text) {
  WriteFile("RESULT.TXT", DataSegment(), OffsetOf(text), Length(text), false);
}

void AppendNumber(uint16_t number) {
  char digits[6];
  char* at = digits + 5;
  *at = 0;
  do {
    *--at = (char)('0' + number % 10);
    number /= 10;
  } while (number != 0);
  Append(at);
}

[[noreturn]] void Fail(const char* reason) {
  WriteFile("RESULT.TXT", DataSegment(), 0, 0, true);
  Append("error ");
  Append(reason);
  Append("\r\n");
  EndProcess(2);
}

// ---- RUN.TXT ------------------------------------------------------------------------------------

struct Words {
  const char* at;
  const char* end;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The next word on the current line; an empty word at its end.
Words NextWord(Words& line) {
  while (line.at < line.end && IsBlank(*line.at)) ++line.at;
  Words word = {line.at, line.at};
  while (line.at < line.end && !IsBlank(*line.at) && *line.at != '\n') ++line.at;
  word.end = line.at;
  return word;
}

bool Is(Words word, const char* text) {
  uint16_t length = Length(text);
  if (word.end - word.at != length) return false;
  for (uint16_t i = 0; i < length; ++i)
    if (word.at[i] != text[i]) return false;
  return true;
}

uint32_t Number(Words word, uint32_t base) {
  if (word.at == word.end) Fail("a number is missing in RUN.TXT");
  uint32_t value = 0;
  for (const char* c = word.at; c < word.end; ++c) {
    uint32_t digit;
    if (*c >= '0' && *c <= '9') digit = (uint32_t)(*c - '0');
    else if (base == 16 && *c >= 'A' && *c <= 'F') digit = (uint32_t)(*c - 'A' + 10);
    else if (base == 16 && *c >= 'a' && *c <= 'f') digit = (uint32_t)(*c - 'a' + 10);
    else Fail("not a number in RUN.TXT");
    value = value * base + digit;
  }
  return value;
}

void AddEvent(EventKind kind, uint32_t tick, uint16_t code) {
  if (EventCount == MaxEvents) Fail("too many events in RUN.TXT");
  if (EventCount > 0 && Events[EventCount - 1].tick > tick) Fail("RUN.TXT is not in time order");
  Events[EventCount++] = Event{tick, kind, code};
}

void ReadInstructions() {
  char text[4096];
  Registers registers = {};
  registers.ax = 0x3D00;  // open for reading
  registers.ds = DataSegment();
  registers.dx = OffsetOf("RUN.TXT");
  if (!Dos(registers)) Fail("no RUN.TXT");
  uint16_t handle = registers.ax;
  registers = Registers{};
  registers.ax = 0x3F00;
  registers.bx = handle;
  registers.cx = sizeof text;
  registers.ds = DataSegment();
  registers.dx = OffsetOf(text);
  if (!Dos(registers)) Fail("RUN.TXT cannot be read");
  uint16_t length = registers.ax;
  if (length == sizeof text) Fail("RUN.TXT is too long");
  registers = Registers{};
  registers.ax = 0x3E00;
  registers.bx = handle;
  Dos(registers);

  Words line = {text, text + length};
  uint16_t shots = 0;
  while (line.at < line.end) {
    Words directive = NextWord(line);
    if (Is(directive, "start")) StartTick = Number(NextWord(line), 10) % TicksPerDay;
    else if (Is(directive, "memory")) ChildParagraphs = (uint16_t)Number(NextWord(line), 10);
    else if (Is(directive, "wait")) WaitFirst = 1;
    else if (Is(directive, "mark")) MarkStart = 1;
    else if (Is(directive, "key")) {
      uint32_t tick = Number(NextWord(line), 10);
      AddEvent(KeyEvent, tick, (uint16_t)Number(NextWord(line), 16));
    } else if (Is(directive, "break")) AddEvent(BreakEvent, Number(NextWord(line), 10), 0);
    else if (Is(directive, "shot")) {
      AddEvent(ShotEvent, Number(NextWord(line), 10), 0);
      if (++shots > MaxShots) Fail("too many shots in RUN.TXT");
    } else if (Is(directive, "hold")) AddEvent(HoldEvent, Number(NextWord(line), 10), 0);
    else if (Is(directive, "stop")) AddEvent(StopEvent, Number(NextWord(line), 10), 0);
    else if (directive.at != directive.end) Fail("an unknown directive in RUN.TXT");
    while (line.at < line.end && *line.at++ != '\n') {
    }
  }
}

// ---- what happens at a tick -------------------------------------------------------------------------

uint32_t BiosTicks() { return PeekWord(Bios, 0x6C) | ((uint32_t)PeekWord(Bios, 0x6E) << 16); }

void StoreKey(uint16_t code) {
  uint16_t tail = PeekWord(Bios, 0x1C);
  uint16_t next = (uint16_t)(tail + 2);
  if (next >= PeekWord(Bios, 0x82)) next = PeekWord(Bios, 0x80);
  if (next == PeekWord(Bios, 0x1A)) return;  // full: the BIOS drops it
  PokeWord(Bios, tail, code);
  PokeWord(Bios, 0x1C, next);
}

void RaiseBreak() {
  PokeWord(Bios, 0x1A, PeekWord(Bios, 0x1C));
  PokeByte(Bios, 0x71, (uint8_t)(PeekByte(Bios, 0x71) | 0x80));
  Registers registers = {};
  CallInterrupt(0x1B, registers);
  StoreKey(0x0000);
}

// Header: mode, columns, rows, cursor column and row (from 0), cursor start and end lines, glyph
// height, character set (0 the adapter's ROM set, 1 the program's own), EGA or VGA, then zeros.
void TakeShot() {
  if (ShotCount == MaxShots + 1) return;
  uint16_t segment = (uint16_t)(ShotSegment + ShotCount * ShotParagraphs);
  ++ShotCount;
  uint8_t mode = PeekByte(Bios, 0x49) & 0x7F;
  uint8_t columns = PeekByte(Bios, 0x4A);
  uint8_t rows = EgaOrVga ? (uint8_t)(PeekByte(Bios, 0x84) + 1) : 25;
  if (rows > 50) rows = 50;
  if (columns > 80) columns = 80;
  uint8_t page = PeekByte(Bios, 0x62) & 7;
  uint16_t cursor = PeekWord(Bios, (uint16_t)(0x50 + 2 * page));
  uint8_t userSet = EgaOrVga && HighByte(LastCharacterSetCall) == 0x11 && LowByte(LastCharacterSetCall) == 0;
  uint8_t header[16] = {mode, columns, rows, LowByte(cursor), HighByte(cursor), PeekByte(Bios, 0x61),
                        PeekByte(Bios, 0x60), EgaOrVga ? PeekByte(Bios, 0x85) : (uint8_t)0, userSet,
                        EgaOrVga};
  for (uint16_t i = 0; i < 16; i += 2) PokeWord(segment, i, MakeWord(header[i + 1], header[i]));
  uint16_t textSegment = mode == 7 ? 0xB000 : 0xB800;
  CopyWords(segment, 16, textSegment, PeekWord(Bios, 0x4E), (uint16_t)(rows * columns));
}

// The PIT's channel 0 counts on with interrupts off: two of its half periods make a tick.
uint16_t TimerCount() {
  PortOut(0x43, 0x00);
  uint8_t low = PortIn(0x40);
  return MakeWord(PortIn(0x40), low);
}

// Still until Shift goes down or up, for at most about two minutes.
void Hold() {
  uint16_t previous = TimerCount();
  uint32_t halfTicks = 0;
  while (halfTicks < 2 * 18 * 120) {
    if (PortIn(0x64) & 1) {
      uint8_t scan = PortIn(0x60);
      if (scan == 0x2A || scan == 0xAA || scan == 0x36 || scan == 0xB6) return;
    }
    uint16_t count = TimerCount();
    if (count > previous) ++halfTicks;
    previous = count;
  }
}

void OnTimerTick() {
  if (!Running) return;
  uint32_t now = BiosTicks();
  uint32_t elapsed = now >= StartTick ? now - StartTick : now + TicksPerDay - StartTick;
  while (NextEvent < EventCount && Events[NextEvent].tick <= elapsed) {
    const Event& event = Events[NextEvent++];
    switch (event.kind) {
      case KeyEvent: StoreKey(event.code); break;
      case BreakEvent: RaiseBreak(); break;
      case ShotEvent: TakeShot(); break;
      case HoldEvent: Hold(); break;
      case StopEvent: StopRequested = 1; break;
    }
  }
}

// ---- the child ------------------------------------------------------------------------------------

bool HasEgaBios() {
  Registers registers = {};
  registers.ax = 0x1200;
  registers.bx = 0x0010;
  registers.cx = 0xFFFF;
  CallInterrupt(0x10, registers);
  return registers.cx != 0xFFFF;
}

uint16_t Allocate(uint16_t paragraphs) {
  Registers registers = {};
  registers.ax = 0x4800;
  registers.bx = paragraphs;
  if (!Dos(registers)) return 0;
  return registers.ax;
}

uint16_t LargestFreeBlock() {
  Registers registers = {};
  registers.ax = 0x4800;
  registers.bx = 0xFFFF;
  Dos(registers);
  return registers.bx;
}

// Whatever is free beyond the given paragraphs is taken, so that the child gets no more.
void LeaveOnly(uint16_t paragraphs) {
  uint16_t largest = LargestFreeBlock();
  if (largest > paragraphs + 1 && Allocate((uint16_t)(largest - paragraphs - 1)) == 0)
    Fail("the memory for the child cannot be narrowed");
}

// A fresh DOS prompt: the mode set anew (page cleared, cursor home), as the virtual PC starts.
void ClearScreen() {
  Registers registers = {};
  registers.ax = 0x0F00;
  CallInterrupt(0x10, registers);
  uint8_t mode = LowByte(registers.ax) & 0x7F;
  registers = Registers{};
  registers.ax = mode;
  CallInterrupt(0x10, registers);
}

// To the next edge of the BIOS tick, then the tick count set to the start.
void StartAtTickEdge() {
  uint8_t tick = PeekByte(Bios, 0x6C);
  while (PeekByte(Bios, 0x6C) == tick) {
  }
  Registers registers = {};
  registers.ax = 0x0100;  // set the tick count to CX:DX
  registers.cx = (uint16_t)(StartTick >> 16);
  registers.dx = (uint16_t)StartTick;
  CallInterrupt(0x1A, registers);
}

struct ExecBlock {
  uint16_t environment;
  uint16_t tailOffset, tailSegment;
  uint16_t firstFcbOffset, firstFcbSegment;
  uint16_t secondFcbOffset, secondFcbSegment;
};

// Runs QUORVALE.COM with an empty command line; false when DOS could not start it.
bool RunChild() {
  static const char Tail[] = {0, 13};
  uint16_t ds = DataSegment();
  ExecBlock block = {0, OffsetOf(Tail), ds, 0x5C, ds, 0x6C, ds};
  Registers registers = {};
  registers.ax = 0x4B00;
  registers.ds = ds;
  registers.dx = OffsetOf("QUORVALE.COM");
  registers.es = ds;
  registers.bx = OffsetOf(&block);
  Running = 1;
  bool started = Dos(registers);
  Running = 0;
  StopRequested = 0;  // before any DOS call of ours goes through the hook
  return started;
}

}  // namespace

void ProgramEntry() {
  ReadInstructions();
  EgaOrVga = HasEgaBios() ? 1 : 0;
  ShotSegment = Allocate((uint16_t)(ShotParagraphs * (MaxShots + 1)));
  if (ShotSegment == 0) Fail("no memory for the shots");
  if (ChildParagraphs != 0) LeaveOnly(ChildParagraphs);
  ClearScreen();

  FarPointer breakVector = GetInterruptVector(0x1B);
  FarPointer ctrlCVector = GetInterruptVector(0x23);
  FarPointer timerVector = GetInterruptVector(0x1C);
  FarPointer videoVector = GetInterruptVector(0x10);
  FarPointer dosVector = GetInterruptVector(0x21);
  PreviousVideoVector = JumpTarget{videoVector.offset, videoVector.segment};
  PreviousDosVector = JumpTarget{dosVector.offset, dosVector.segment};
  uint16_t cs = DataSegment();
  SetInterruptVector(0x10, FarPointer{cs, OffsetOf(VideoHook)});
  SetInterruptVector(0x1C, HandlerAddress(OnTimerTick));
  if (WaitFirst) {
    Registers registers = {};
    CallInterrupt(0x16, registers);  // read a key
  }
  StartAtTickEdge();
  if (MarkStart) WriteFile("STARTED.FLG", cs, 0, 0, true);
  SetInterruptVector(0x21, FarPointer{cs, OffsetOf(DosHook)});
  bool started = RunChild();
  SetInterruptVector(0x21, dosVector);
  SetInterruptVector(0x1C, timerVector);
  SetInterruptVector(0x10, videoVector);
  if (!started) Fail("DOS did not start QUORVALE.COM");
  TakeShot();

  Registers registers = {};
  registers.ax = 0x4D00;  // the child's exit code and how it ended
  Dos(registers);
  FarPointer breakAfter = GetInterruptVector(0x1B);
  FarPointer ctrlCAfter = GetInterruptVector(0x23);
  bool same = breakAfter.segment == breakVector.segment && breakAfter.offset == breakVector.offset &&
              ctrlCAfter.segment == ctrlCVector.segment && ctrlCAfter.offset == ctrlCVector.offset;

  if (!WriteFile("PAGES.BIN", ShotSegment, 0, 0, true)) Fail("PAGES.BIN cannot be written");
  for (uint16_t shot = 0; shot < ShotCount; ++shot)
    if (!WriteFile("PAGES.BIN", (uint16_t)(ShotSegment + shot * ShotParagraphs), 0, ShotBytes, false))
      Fail("PAGES.BIN cannot be written");
  WriteFile("RESULT.TXT", cs, 0, 0, true);
  Append("exit ");
  AppendNumber(LowByte(registers.ax));
  Append(" ");
  AppendNumber(HighByte(registers.ax));
  Append(same ? "\r\nvectors same\r\n" : "\r\nvectors changed\r\n");
  EndProcess(0);
}
