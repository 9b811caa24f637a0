#include "pc/virtual/private/keyboard_bios.h"

#include "pc/virtual/private/memory_image.h"
#include "pc/virtual/private/service_bus.h"

KeyboardBios::KeyboardBios(ServiceBus& bus) : bus_(bus), memory_(bus.Memory()) {
  BiosDataArea area = memory_.BiosData();
  area.SetWord(BiosDataOffset::KeyBufferHead, BiosDataOffset::KeyBufferStart);
  area.SetWord(BiosDataOffset::KeyBufferTail, BiosDataOffset::KeyBufferStart);
  area.SetWord(BiosDataOffset::KeyBufferFirst, BiosDataOffset::KeyBufferStart);
  area.SetWord(BiosDataOffset::KeyBufferLimit, BiosDataOffset::KeyBufferEnd);
}

bool KeyboardBios::Serve(Registers& r) {
  // The BIOS takes keys while it waits; its iret gives the caller's interrupt flag back.
  bool callerEnabled = bus_.InterruptsEnabled();
  bus_.SetInterruptsEnabled(true);
  bool served = true;
  switch (HighByte(r.ax)) {
    case 0x00: ReadKey(r); break;                           // read a key, waiting for one
    case 0x01: CheckForKey(r); break;                       // is a key waiting
    case 0x02: r.ax = MakeWord(HighByte(r.ax), 0); break;  // shift states: none held
    case 0x05:                                              // store a key: AL 0 stored, 1 full
      r.ax = MakeWord(HighByte(r.ax), memory_.BiosData().StoreKey(r.cx) ? 0 : 1);
      break;
    default: served = false; break;  // not a function this BIOS offers
  }
  bus_.SetInterruptsEnabled(callerEnabled);
  return served;
}

// The ring lives in the BIOS data area: no call of this BIOS changes memory beyond it.
bool KeyboardBios::MayChangeMemory(const Registers&) const { return false; }

// Waits as the BIOS does, halted until the next interrupt, until a key is there; AX the key.
void KeyboardBios::ReadKey(Registers& r) {
  while (memory_.BiosData().KeyBufferEmpty()) bus_.HaltForKey();
  r.ax = memory_.BiosData().RemoveKey();
}

// ZF clear and AX the key, which stays in the ring; ZF set with none.
void KeyboardBios::CheckForKey(Registers& r) {
  if (memory_.BiosData().KeyBufferEmpty()) bus_.KeyPollFoundNothing();
  if (memory_.BiosData().KeyBufferEmpty()) {
    r.flags |= ZeroFlag;
  } else {
    r.flags &= uint16_t(~ZeroFlag);
    r.ax = memory_.BiosData().FirstKey();
  }
}

// A key goes into the ring; Ctrl-Break empties the ring, runs interrupt 1Bh and leaves a zero word.
void KeyboardBios::KeyArrived(KeyStroke key) {
  bus_.Record(TimelineEvent::Kind::Key, key.ctrlBreak ? 0 : key.biosCode);
  BiosDataArea area = memory_.BiosData();
  if (!key.ctrlBreak) {
    area.StoreKey(key.biosCode);
    return;
  }
  area.EmptyKeyBuffer();
  area.SetByte(BiosDataOffset::BreakFlag, 0x80);
  bus_.RunVector(0x1B);
  area.StoreKey(0x0000);
}
