// Running a piece of the program on a fresh virtual PC, and reading the page back as text.
#pragma once

#include <functional>
#include <string>

#include "pc/virtual/virtual_pc.h"

// Runs body as the program, on machine, until it ends (or waits for a key that cannot come).
RunResult RunAsProgram(VirtualPc& machine, const std::function<void()>& body, MachineHost* host = nullptr);

MachineOptions OptionsFor(Adapter adapter, uint32_t startCentiseconds = 12 * 360000);

// Row (from 1) of the displayed page: its characters as raw code page 437 bytes, or its attributes.
std::string PageRow(const VirtualPc& machine, int row);
std::string AttributeRow(const VirtualPc& machine, int row);  // two hex digits a cell
// From inside a program: the video BIOS loads 256 glyphs of 16 bytes as the user set (AX 1110h).
void LoadUserCharacterSet(const uint8_t* glyphs);

// cells of one attribute, as AttributeRow writes them.
std::string AttributeHex(uint8_t attribute, int cells);
// The same of any text page in memory at segment, 160 bytes a row.
std::string MemoryRow(const VirtualPc& machine, uint16_t segment, int row);
