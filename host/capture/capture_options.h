// The capture tool's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/common/key_script.h"
#include "host/recording/recording_request.h"
#include "pc/virtual/machine_types.h"

struct CaptureShot {
  enum class Kind { Text, Png } kind;
  std::optional<uint64_t> atUs;  // empty: when the program has ended
  std::string path;              // "-": standard output
};

struct CaptureOptions {
  std::vector<ScriptedKey> keys;
  std::vector<CaptureShot> shots;
  std::string eventsPath;
  std::vector<RecordingRequest> recordings;  // --gif, --wav, --mp4 in the order given
  Adapter adapter = Adapter::Vga;
  uint64_t untilUs = 600000000;
  std::optional<uint32_t> startCentiseconds;  // empty: the host's local time
  bool help = false;
};

// The options, or nothing with error saying which argument is wrong and why.
std::optional<CaptureOptions> ParseCaptureOptions(const std::vector<std::string>& arguments, std::string& error);

extern const char CaptureUsage[];
