/*
 * Works out by arithmetic the BIOS words of keys whose codes run in sequence, and takes letters'
 * scan codes from PrintableKey.
 */
#include "host/keys/pc_keyboard.h"

#include "host/keys/key_names.h"

ModifiedKey FunctionKey(int n) {
  if (n == 11) return {0x8500, 0x8700, 0x8900, 0x8B00};
  if (n == 12) return {0x8600, 0x8800, 0x8A00, 0x8C00};
  // Holds for n from 1 to 10: F1 gives 3B00h, 5400h, 5E00h and 6800h.
  return {uint16_t((0x3A + n) << 8), uint16_t((0x53 + n) << 8), uint16_t((0x5D + n) << 8),
          uint16_t((0x67 + n) << 8)};
}

std::optional<uint16_t> AltKey(uint8_t character) {
  if (character >= 'A' && character <= 'Z') character = uint8_t(character - 'A' + 'a');
  if (character >= 'a' && character <= 'z') return uint16_t(PrintableKey(char(character)) & 0xFF00);
  // '1' gives 7800h and '9' 8000h; '0' follows them.
  if (character >= '1' && character <= '9') return uint16_t((0x78 + character - '1') << 8);
  if (character == '0') return uint16_t(0x8100);
  if (character == '-') return uint16_t(0x8200);
  if (character == '=') return uint16_t(0x8300);
  return std::nullopt;
}

uint16_t ControlLetterKey(char letter) {
  if (letter >= 'A' && letter <= 'Z') letter = char(letter - 'A' + 'a');
  // Needs a letter: 'c' is 2E63h, masked to 2E00h, plus 3.
  return uint16_t((PrintableKey(letter) & 0xFF00) | (letter - 'a' + 1));
}
