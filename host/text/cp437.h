// Code page 437 as Unicode, for everything the hosts and the build tools show, write or read of a
// page: the terminal, the text pages, the picture files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The character a cell shows: 01h-1Fh and 7Fh as their glyphs; 00h as a space and FFh as a
// no-break space, both blank, so that no byte of the page ever reaches a terminal raw.
char32_t Cp437ToUnicode(uint8_t code);

// The code (01h-FFh) that shows the character, if code page 437 has it; a space is 20h.
std::optional<uint8_t> UnicodeToCp437(char32_t character);

void AppendUtf8(std::string& out, char32_t character);
std::string Cp437ToUtf8(uint8_t code);
