#include "host/launcher/launcher_options.h"

#include <cstdio>

#include "host/common/durations.h"

const char LauncherUsage[] =
    "usage: quorvale [--adapter vga|ega|cga|mda] [--mute] [--help] [--version]\n"
    "Plays the quorvale advertisement in this terminal, in real time, with the PC speaker through the\n"
    "audio device. Any key but i ends it; i shows the info screen; Ctrl-C is Ctrl-Break.\n"
    "  --adapter A   the display adapter of the virtual PC (default vga)\n"
    "  --mute        no sound\n"
    "  --help        this text\n"
    "  --version     the version\n"
    "The terminal needs at least 80x25 characters, and 80x50 for the whole info screen.\n";

std::optional<uint32_t> ParseTimeOfDay(const std::string& text) {
  unsigned hours, minutes, seconds, hundredths;
  char end;
  if (std::sscanf(text.c_str(), "%2u:%2u:%2u.%2u%c", &hours, &minutes, &seconds, &hundredths, &end) != 4)
    return std::nullopt;
  if (text.size() != 11 || hours > 23 || minutes > 59 || seconds > 59 || hundredths > 99) return std::nullopt;
  return uint32_t(((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths);
}

std::optional<LauncherOptions> ParseLauncherOptions(const std::vector<std::string>& arguments, std::string& error) {
  LauncherOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--mute") {
      options.frontEnd.mute = true;
    } else if (argument == "--adapter" || argument.rfind("--adapter=", 0) == 0) {
      std::string value;
      if (argument == "--adapter") {
        if (i + 1 >= arguments.size()) {
          error = "--adapter needs a value: vga, ega, cga or mda";
          return std::nullopt;
        }
        value = arguments[++i];
      } else {
        value = argument.substr(10);
      }
      if (value == "vga") options.frontEnd.adapter = Adapter::Vga;
      else if (value == "ega") options.frontEnd.adapter = Adapter::Ega;
      else if (value == "cga") options.frontEnd.adapter = Adapter::Cga;
      else if (value == "mda") options.frontEnd.adapter = Adapter::Mda;
      else {
        error = "--adapter '" + value + "': expected vga, ega, cga or mda";
        return std::nullopt;
      }
    }
    // Anything else is the advertisement's, and it takes no arguments.
  }
  return options;
}

bool ApplyTestingAids(const char* time, const char* keys, const char* until, FrontEndOptions& options,
                      std::string& error) {
  if (time) {
    auto centiseconds = ParseTimeOfDay(time);
    if (!centiseconds) {
      error = std::string("QUORVALE_TIME '") + time + "': expected HH:MM:SS.hh, such as 21:30:00.00";
      return false;
    }
    options.startCentiseconds = centiseconds;
  }
  if (keys) {
    std::string scriptError;
    auto script = ParseKeyScript(keys, scriptError);
    if (!script) {
      error = "QUORVALE_KEYS: " + scriptError;
      return false;
    }
    options.keys = *script;
  }
  if (until) {
    auto us = ParseDurationUs(until);
    if (!us) {
      error = std::string("QUORVALE_UNTIL '") + until + "': expected a duration such as 4s or 250ms";
      return false;
    }
    options.untilUs = us;
  }
  return true;
}
