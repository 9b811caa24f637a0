// A page as an XBin file: the 11-byte header, the palette and the character set in force, the
// cells (compressed where that comes out smaller) and a SAUCE record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/scene/scene_page.h"

constexpr size_t XbinHeaderSize = 11;
constexpr size_t XbinPaletteSize = 48;  // 16 colours of red, green and blue, 0-63 each

// The header's flags.
constexpr uint8_t XbinHasPalette = 0x01;
constexpr uint8_t XbinHasFont = 0x02;
constexpr uint8_t XbinCompressed = 0x04;
constexpr uint8_t XbinNonBlink = 0x08;

std::vector<uint8_t> XbinFile(const ScenePage& page, const std::string& sauceDate);
