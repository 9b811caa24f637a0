#include "host/scene/scene_output.h"

#include "host/scene/ans_file.h"
#include "host/scene/bin_file.h"
#include "host/scene/xbin_file.h"

std::vector<uint8_t> SceneFileOf(SceneFormat format, const DisplayState& display, const std::string& sauceDate) {
  ScenePage page = ScenePageOf(display);
  switch (format) {
    case SceneFormat::Ans: return AnsFile(page, sauceDate);
    case SceneFormat::Xbin: return XbinFile(page, sauceDate);
    case SceneFormat::Bin: return BinFile(page, sauceDate);
  }
  return {};
}
