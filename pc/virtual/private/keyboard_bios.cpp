// Interrupt 16h, and what the keyboard interrupt does when a key arrives.
#include "pc/virtual/private/machine_core.h"

void MachineCore::KeyboardBios(Registers& r) {
  // The BIOS takes keys while it waits; its IRET gives the caller's interrupt flag back.
  bool callerEnabled = interruptsEnabled_;
  interruptsEnabled_ = true;
  switch (HighByte(r.ax)) {
    case 0x00:  // read a key, waiting for one
      WaitForKey();
      r.ax = RemoveKey();
      break;
    case 0x01:  // is a key waiting: ZF clear and AX the key, else ZF set
      if (KeyBufferEmpty()) SkipAheadIfIdle();
      if (KeyBufferEmpty()) {
        r.flags |= ZeroFlag;
      } else {
        r.flags &= uint16_t(~ZeroFlag);
        r.ax = MemoryWord(0x40, Bda().Word(bda::KeyBufferHead));
      }
      break;
    case 0x02: r.ax = MakeWord(HighByte(r.ax), 0); break;  // shift states: none held
    case 0x05:                                              // store a key: AL 0 stored, 1 full
      r.ax = MakeWord(HighByte(r.ax), StoreKey(r.cx) ? 0 : 1);
      break;
    default: break;  // not a function this BIOS offers
  }
  interruptsEnabled_ = callerEnabled;
}

bool MachineCore::KeyBufferEmpty() const {
  return Bda().Word(bda::KeyBufferHead) == Bda().Word(bda::KeyBufferTail);
}

static uint16_t NextSlot(uint16_t slot) {
  slot = uint16_t(slot + 2);
  return slot >= bda::KeyBufferEnd ? bda::KeyBufferStart : slot;
}

bool MachineCore::StoreKey(uint16_t biosCode) {
  uint16_t tail = Bda().Word(bda::KeyBufferTail);
  if (NextSlot(tail) == Bda().Word(bda::KeyBufferHead)) return false;  // full: the BIOS drops it
  Bda().SetWord(tail, biosCode);
  Bda().SetWord(bda::KeyBufferTail, NextSlot(tail));
  return true;
}

uint16_t MachineCore::RemoveKey() {
  uint16_t head = Bda().Word(bda::KeyBufferHead);
  uint16_t key = Bda().Word(head);
  Bda().SetWord(bda::KeyBufferHead, NextSlot(head));
  return key;
}

// The keyboard interrupt: a key goes into the ring; Ctrl-Break empties the ring, runs interrupt 1Bh
// and leaves a zero word behind.
void MachineCore::DeliverKey(KeyStroke key) {
  timeline_.Record(nowNs_, TimelineEvent::Kind::Key, key.ctrlBreak ? 0 : key.biosCode);
  if (!key.ctrlBreak) {
    StoreKey(key.biosCode);
    return;
  }
  Bda().SetWord(bda::KeyBufferHead, Bda().Word(bda::KeyBufferTail));
  Bda().SetByte(bda::BreakFlag, 0x80);
  RunInterruptVector(0x1B);
  StoreKey(0x0000);
}

// Waits as the BIOS does, halted until the next interrupt: time jumps to whatever falls due next.
// With no host to bring keys and no scripted key left, no key can come: the machine stops.
void MachineCore::WaitForKey() {
  while (KeyBufferEmpty()) {
    if (!host_ && nextScheduledKey_ >= scheduledKeys_.size() && pressedKeys_.empty()) {
      stopRequested_ = true;
      nextDueNs_ = nowNs_;
      requestedSyncs_.insert(requestedSyncs_.begin(), nowNs_);
    }
    if (nextDueNs_ > nowNs_) nowNs_ = nextDueNs_;
    RunWhatIsDue();
  }
}
