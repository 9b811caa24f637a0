// Code page 437 as Unicode, for everything the host shows or writes of the page.
#pragma once

#include <cstdint>
#include <string>

// The character a cell shows: 01h-1Fh and 7Fh as their glyphs; 00h as a space and FFh as a
// no-break space, both blank, so that no byte of the page ever reaches a terminal raw.
char32_t Cp437ToUnicode(uint8_t code);

void AppendUtf8(std::string& out, char32_t character);
std::string Cp437ToUtf8(uint8_t code);
