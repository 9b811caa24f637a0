// A page as a BIN file (binary text): the character and attribute pairs as the card's memory holds
// them, then a SAUCE record saying the width, how the cells are spaced and which mode's font to use.
// It carries no font and no palette: viewers draw it in their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/scene/scene_page.h"

std::vector<uint8_t> BinFile(const ScenePage& page, const std::string& sauceDate);
