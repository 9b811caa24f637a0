// What the key decoder's finished sequences and single bytes mean as a PC's keys: the BIOS's key
// word for each, looked up in tables of the keys (key_sequences.cpp), or nothing where they name no
// key of a PC. The parser that finds the sequences is key_decoder.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A control sequence ESC [ parameters intermediates final: the cursor keys, Home and End, F1-F4 as
// CSI 1 ; modifier X, the editing and function keys as CSI number ; modifier ~, Shift-Tab as CSI Z,
// and the bulletin-board terminals' CSI K, V, U and @. The modifier is xterm's: 1 + (1 Shift, 2 Alt,
// 4 Ctrl, 8 Meta as Alt).
std::optional<uint16_t> KeyOfControlSequence(std::string_view parameters, std::string_view intermediates, char final);

// ESC O with the modifier its digits give (1 without any) and its final byte: the cursor keys in
// application mode, F1-F4, keypad Enter.
std::optional<uint16_t> KeyOfSingleShift(int modifier, char final);

// The Linux console's F1-F5: ESC [ [ A to E.
std::optional<uint16_t> KeyOfLinuxConsole(char final);

// A control byte typed alone (not ESC, and not Ctrl-C, which is the break): what the BIOS stores for
// that Ctrl combination; DEL is Backspace.
uint16_t KeyOfControlByte(uint8_t byte);

// A printable ASCII character: its key.
uint16_t KeyOfPrintable(uint8_t character);

// A character beyond ASCII, typed as UTF-8: the code page 437 character it is, entered as Alt with
// the keypad digits enters one (scan code 0), or nothing where the code page lacks it.
std::optional<uint16_t> KeyOfTypedCharacter(char32_t character);
