#include "host/capture/capture_options.h"

#include <cstdio>

#include "host/common/durations.h"

const char CaptureUsage[] =
    "usage: quorvale-capture [--keys SCRIPT] [--text T=FILE]... [--png T=FILE]... [--events FILE]\n"
    "                        [--adapter vga|ega|cga|mda] [--until T] [--time HH:MM:SS.hh]\n"
    "Runs the advertisement headless in fast-forward. T is a virtual time (250ms, 4s, 1.5s) or 'exit'.\n";

namespace {

std::optional<uint32_t> ParseTimeOfDay(const std::string& text) {
  unsigned hours, minutes, seconds, hundredths;
  char tail;
  if (std::sscanf(text.c_str(), "%2u:%2u:%2u.%2u%c", &hours, &minutes, &seconds, &hundredths, &tail) != 4) return {};
  if (text.size() != 11 || hours > 23 || minutes > 59 || seconds > 59 || hundredths > 99) return {};
  return ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths;
}

std::optional<CaptureShot> ParseShot(CaptureShot::Kind kind, const std::string& text) {
  size_t equals = text.find('=');
  if (equals == std::string::npos || equals + 1 == text.size()) return {};
  CaptureShot shot{kind, std::nullopt, text.substr(equals + 1)};
  std::string moment = text.substr(0, equals);
  if (moment != "exit") {
    shot.atUs = ParseDurationUs(moment);
    if (!shot.atUs) return {};
  }
  return shot;
}

}  // namespace

std::optional<CaptureOptions> ParseCaptureOptions(const std::vector<std::string>& arguments, std::string& error) {
  CaptureOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (option == "--help" || option == "-h") {
      options.help = true;
      continue;
    }
    bool takesValue = option == "--keys" || option == "--text" || option == "--png" || option == "--events" ||
                      option == "--adapter" || option == "--until" || option == "--time";
    if (!takesValue) {
      error = "unknown option '" + option + "'";
      return std::nullopt;
    }
    if (i + 1 >= arguments.size()) {
      error = option + " needs a value";
      return std::nullopt;
    }
    const std::string& value = arguments[++i];
    if (option == "--keys") {
      std::string scriptError;
      auto keys = ParseKeyScript(value, scriptError);
      if (!keys) {
        error = "--keys: " + scriptError;
        return std::nullopt;
      }
      options.keys = *keys;
    } else if (option == "--text" || option == "--png") {
      auto shot = ParseShot(option == "--text" ? CaptureShot::Kind::Text : CaptureShot::Kind::Png, value);
      if (!shot) {
        error = option + " '" + value + "': expected T=FILE with T a duration (4s, 250ms) or 'exit'";
        return std::nullopt;
      }
      options.shots.push_back(*shot);
    } else if (option == "--events") {
      options.eventsPath = value;
    } else if (option == "--adapter") {
      if (value == "vga") options.adapter = Adapter::Vga;
      else if (value == "ega") options.adapter = Adapter::Ega;
      else if (value == "cga") options.adapter = Adapter::Cga;
      else if (value == "mda") options.adapter = Adapter::Mda;
      else {
        error = "--adapter '" + value + "': expected vga, ega, cga or mda";
        return std::nullopt;
      }
    } else if (option == "--until") {
      auto until = ParseDurationUs(value);
      if (!until) {
        error = "--until '" + value + "': expected a duration such as 600s";
        return std::nullopt;
      }
      options.untilUs = *until;
    } else if (option == "--time") {
      auto time = ParseTimeOfDay(value);
      if (!time) {
        error = "--time '" + value + "': expected HH:MM:SS.hh, such as 21:30:00.00";
        return std::nullopt;
      }
      options.startCentiseconds = *time;
    }
  }
  return options;
}
