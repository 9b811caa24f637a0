// The capture tool's art files: a moment of the display in one of the scene's formats, written to
// a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/virtual/machine_types.h"

enum class SceneFormat { Xbin, Bin };

std::vector<uint8_t> SceneFileOf(SceneFormat format, const DisplayState& display, const std::string& sauceDate);

// False, with a reason naming the path, when the file cannot be written.
bool WriteSceneFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
