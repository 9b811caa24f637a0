// The keys of a standard PC keyboard that are no character, and what its BIOS stores for each:
// alone and with Shift, Ctrl or Alt held. Every front end that turns a host's keys into the BIOS's
// (the terminal's bytes, the window's key events) takes the codes from here.
#pragma once

#include <cstdint>
#include <optional>

// What the BIOS stores for a key alone and with Shift, Ctrl and Alt held (0: the keyboard has no
// code for that combination).
struct ModifiedKey {
  uint16_t plain, shifted, control, alt;
  // Ctrl and Alt together name no key of a PC; Ctrl goes before Alt, Alt before Shift.
  uint16_t With(bool shift, bool control, bool alt) const {
    if (control && alt) return 0;
    return control ? this->control : alt ? this->alt : shift ? shifted : plain;
  }
};

namespace PcKeys {
inline constexpr ModifiedKey Up{0x4800, 0x4800, 0x8D00, 0x9800};
inline constexpr ModifiedKey Down{0x5000, 0x5000, 0x9100, 0xA000};
inline constexpr ModifiedKey Right{0x4D00, 0x4D00, 0x7400, 0x9D00};
inline constexpr ModifiedKey Left{0x4B00, 0x4B00, 0x7300, 0x9B00};
inline constexpr ModifiedKey Home{0x4700, 0x4700, 0x7700, 0x9700};
inline constexpr ModifiedKey End{0x4F00, 0x4F00, 0x7500, 0x9F00};
inline constexpr ModifiedKey PageUp{0x4900, 0x4900, 0x8400, 0x9900};
inline constexpr ModifiedKey PageDown{0x5100, 0x5100, 0x7600, 0xA100};
inline constexpr ModifiedKey Insert{0x5200, 0x5200, 0x9200, 0xA200};
inline constexpr ModifiedKey Delete{0x5300, 0x5300, 0x9300, 0xA300};
inline constexpr ModifiedKey Enter{0x1C0D, 0x1C0D, 0x1C0A, 0x1C00};
inline constexpr ModifiedKey Escape{0x011B, 0x011B, 0x011B, 0x0100};
inline constexpr ModifiedKey Backspace{0x0E08, 0x0E08, 0x0E7F, 0x0E00};
inline constexpr ModifiedKey Tab{0x0F09, 0x0F00, 0x9400, 0xA500};
}  // namespace PcKeys

// F1-F10 are scan codes 3Bh-44h; with Shift 54h-5Dh, Ctrl 5Eh-67h, Alt 68h-71h. F11 and F12 have
// codes of their own.
ModifiedKey FunctionKey(int n);

// Alt with a character key: the scan code alone; Alt with the top row's digits, minus and equals
// has codes of its own (78h-83h).
std::optional<uint16_t> AltKey(uint8_t character);

// Ctrl with a letter (either case): the letter's scan code and 01h-1Ah; Ctrl-C is 2E03h.
uint16_t ControlLetterKey(char letter);
