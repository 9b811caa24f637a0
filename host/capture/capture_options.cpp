#include "host/capture/capture_options.h"

#include "host/common/adapter_names.h"
#include "host/common/command_line.h"
#include "host/common/durations.h"
#include "host/common/time_of_day.h"

const char CaptureUsage[] =
    "usage: quorvale-capture [--keys SCRIPT] [--text T=FILE]... [--png T=FILE]... [--events FILE]\n"
    "                        [--gif [FROM-TO=]FILE]... [--wav [FROM-TO=]FILE]... [--mp4 [FROM-TO=]FILE]...\n"
    "                        [--adapter vga|ega|cga|mda] [--until T] [--time HH:MM:SS.hh]\n"
    "                        [--xbin T=FILE]... [--bin T=FILE]...\n"
    "Runs the advertisement headless in fast-forward. T is a virtual time (250ms, 4s, 1.5s) or 'exit'.\n"
    "--gif, --wav and --mp4 record the whole run, or the stretch FROM-TO (TO may be 'exit'): an animated\n"
    "GIF of the picture, the speaker as 16-bit 48 kHz WAV, both as an MP4 through ffmpeg.\n"
    "--xbin and --bin write the page at T as art files with SAUCE: XBin with the palette and the\n"
    "character set in force, BIN as the character and attribute pairs.\n";

namespace {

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
  static const std::vector<KnownOption> KnownOptions = {
      {"--help"}, {"-h"}, {"--keys", true}, {"--text", true}, {"--png", true}, {"--events", true},
      {"--gif", true}, {"--wav", true}, {"--mp4", true},
      {"--adapter", true}, {"--until", true}, {"--time", true},
      {"--xbin", true}, {"--bin", true}};
  CommandLine commandLine;
  if (!ReadCommandLine(arguments, KnownOptions, commandLine, error)) return std::nullopt;
  if (!commandLine.others.empty()) {
    error = "unknown option '" + commandLine.others.front() + "'";
    return std::nullopt;
  }
  CaptureOptions options;
  for (const GivenOption& given : commandLine.options) {
    const std::string& option = given.name;
    const std::string& value = given.value;
    if (option == "--help" || option == "-h") {
      options.help = true;
    } else if (option == "--keys") {
      std::string scriptError;
      auto keys = ParseKeyScript(value, scriptError);
      if (!keys) {
        error = "--keys: " + scriptError;
        return std::nullopt;
      }
      options.run.keys = *keys;
    } else if (option == "--text" || option == "--png") {
      auto shot = ParseShot(option == "--text" ? CaptureShot::Kind::Text : CaptureShot::Kind::Png, value);
      if (!shot) {
        error = option + " '" + value + "': expected T=FILE with T a duration (4s, 250ms) or 'exit'";
        return std::nullopt;
      }
      options.shots.push_back(*shot);
    } else if (option == "--xbin" || option == "--bin") {
      auto shot = ParseShot(option == "--xbin" ? CaptureShot::Kind::Xbin : CaptureShot::Kind::Bin, value);
      if (!shot) {
        error = option + " '" + value + "': expected T=FILE with T a duration (4s, 250ms) or 'exit'";
        return std::nullopt;
      }
      options.shots.push_back(*shot);
    } else if (option == "--gif" || option == "--wav" || option == "--mp4") {
      auto kind = option == "--gif"   ? RecordingRequest::Kind::Gif
                  : option == "--wav" ? RecordingRequest::Kind::Wav
                                      : RecordingRequest::Kind::Mp4;
      std::string recordingError;
      auto request = ParseRecordingRequest(kind, value, recordingError);
      if (!request) {
        error = option + " '" + value + "': " + recordingError;
        return std::nullopt;
      }
      options.recordings.push_back(*request);
    } else if (option == "--events") {
      options.eventsPath = value;
    } else if (option == "--adapter") {
      auto adapter = AdapterFromName(value);
      if (!adapter) {
        error = "--adapter '" + value + "': expected " + AdapterNameList;
        return std::nullopt;
      }
      options.run.adapter = *adapter;
    } else if (option == "--until") {
      auto until = ParseDurationUs(value);
      if (!until) {
        error = "--until '" + value + "': expected a duration such as 600s";
        return std::nullopt;
      }
      options.run.untilUs = *until;
    } else if (option == "--time") {
      auto time = ParseTimeOfDay(value);
      if (!time) {
        error = "--time '" + value + "': expected HH:MM:SS.hh, such as 21:30:00.00";
        return std::nullopt;
      }
      options.run.startCentiseconds = *time;
    }
  }
  return options;
}
