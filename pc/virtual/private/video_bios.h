// Interrupt 10h: the video BIOS of the machine's display card, for the functions a text-mode program
// calls. Its state is the card's (display_card.h) and what it keeps in the BIOS data area.
#pragma once

#include "pc/virtual/private/inside_only.h"

#include <cstdint>

#include "pc/virtual/private/interrupt_service.h"

struct DisplayCard;
class MemoryImage;
class ServiceBus;

class VideoBios final : public InterruptService {
 public:
  // Powers the card's part of the machine on: the equipment list's display, the EGA/VGA switches,
  // and the screen as the DOS prompt leaves it (the adapter's text mode in startAttribute).
  VideoBios(ServiceBus& bus, DisplayCard& card, uint8_t startAttribute);

  bool Serve(Registers& r) override;
  bool MayChangeMemory(const Registers& r) const override;

 private:
  bool SetVideoMode(uint8_t requested);
  void LoadMode(uint8_t mode, bool keepMemory);
  bool SelectPage(uint8_t page);
  void ReadCharacter(Registers& r) const;
  bool AlternateSelect(Registers& r) const;
  bool DisplayCombination(Registers& r) const;
  bool StateBufferSize(Registers& r) const;
  bool LoadCharacterSet(const Registers& r);
  void RecalculateRows(int glyphHeight);
  void ScrollWindow(int lines, uint8_t attribute, int top, int left, int bottom, int right, bool up);
  void TeletypeOutput(uint8_t character);
  void Beep(uint16_t divisor, uint64_t durationNs);
  bool IsEgaOrVga() const;

  ServiceBus& bus_;
  MemoryImage& memory_;
  DisplayCard& card_;
};
