// The capture tool's art files: a moment of the display in one of the scene's formats, as the bytes
// of the file (the capture tool writes them as it writes every output).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/virtual/machine_types.h"

enum class SceneFormat { Ans, Xbin, Bin };

std::vector<uint8_t> SceneFileOf(SceneFormat format, const DisplayState& display, const std::string& sauceDate);
