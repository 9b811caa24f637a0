// The capture tool's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/keys/key_script.h"
#include "host/run/run_setup.h"
#include "host/recording/recording_request.h"
#include "pc/virtual/machine_types.h"

struct CaptureShot {
  // Ans, Xbin and Bin: the scene's art formats (host/scene/).
  enum class Kind { Text, Png, Ans, Xbin, Bin } kind;
  std::optional<uint64_t> atUs;  // empty: when the program has ended
  std::string path;              // StandardOutputPath for a text page
};

// The option that asks for a shot of that kind ("--text", "--png", "--ans", "--xbin", "--bin").
const char* OptionName(CaptureShot::Kind kind);

extern const char StandardOutputPath[];  // "-"

struct CaptureOptions {
  // The card, the time of day (empty: the host's local time), the keys and the stop time, 600 s
  // unless --until says otherwise.
  RunSetup run = DefaultRun();
  std::vector<CaptureShot> shots;
  std::string eventsPath;  // empty: none
  std::vector<RecordingRequest> recordings;  // --gif, --wav, --mp4 in the order given
  bool help = false, version = false;

  static RunSetup DefaultRun() {
    RunSetup run;
    run.untilUs = 600000000;
    return run;
  }
};

// The options, or nothing with error saying which argument is wrong and why.
std::optional<CaptureOptions> ParseCaptureOptions(const std::vector<std::string>& arguments, std::string& error);

// The usage, the options' list from the parser's own table, and the exit statuses: what --help prints.
std::string CaptureUsage();
// Every option the parser takes, as written ("--keys", "-h"): the usage names each of them.
std::vector<std::string> CaptureOptionNames();
