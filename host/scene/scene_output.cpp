#include "host/scene/scene_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/scene/bin_file.h"
#include "host/scene/xbin_file.h"

std::vector<uint8_t> SceneFileOf(SceneFormat format, const DisplayState& display, const std::string& sauceDate) {
  ScenePage page = ScenePageOf(display);
  switch (format) {
    case SceneFormat::Xbin: return XbinFile(page, sauceDate);
    case SceneFormat::Bin: return BinFile(page, sauceDate);
  }
  return {};
}

// Says what the PNG's writer says of a path it cannot write.
bool WriteSceneFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !written) {
    error = path + ": could not be written";
    return false;
  }
  return true;
}
