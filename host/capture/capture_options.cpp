#include "host/capture/capture_options.h"

#include "host/run/adapter_names.h"
#include "host/text/command_line.h"
#include "host/text/durations.h"
#include "host/run/time_of_day.h"

const char CaptureUsage[] =
    "usage: quorvale-capture [--keys SCRIPT] [--text T=FILE]... [--png T=FILE]... [--events FILE]\n"
    "                        [--gif [FROM-TO=]FILE]... [--wav [FROM-TO=]FILE]... [--mp4 [FROM-TO=]FILE]...\n"
    "                        [--adapter vga|ega|cga|mda] [--until T] [--time HH:MM:SS.hh] [--help] [--version]\n"
    "                        [--ans T=FILE]... [--xbin T=FILE]... [--bin T=FILE]...\n"
    "Runs the advertisement on the virtual PC, headless and in fast-forward. T is a virtual time from\n"
    "power-on: a duration (30us, 250ms, 4s, 1.5s) or 'exit', the end of the run.\n"
    "  --keys SCRIPT         keys and the durations between them, separated by spaces: \"5s i 7s x\"\n"
    "                        presses i at 5 s and x at 12 s. A printable character is itself; the\n"
    "                        other keys by name:\n"
    "                          esc enter space tab backspace up down left right home end pgup pgdn\n"
    "                          ins del f1..f12 alt-a..alt-z alt-f1..alt-f12 ctrl-c ctrl-break\n"
    "  --text T=FILE         the page at T as text; FILE '-' is standard output, where the pages\n"
    "                        follow one another in time (and the events come last)\n"
    "  --png T=FILE          the picture at T as a PNG\n"
    "  --ans T=FILE          the page at T as an ANSi art file: code page 437 in a bulletin board's\n"
    "                        colours, and a SAUCE record\n"
    "  --xbin T=FILE         the page at T as an XBin art file, with the palette and the character set\n"
    "                        in force and a SAUCE record\n"
    "  --bin T=FILE          the page at T as a BIN art file: the character and attribute pairs, SAUCE\n"
    "  --events FILE         the timeline: keys, tones, the speaker, modes, the exit ('-' as for --text)\n"
    "  --gif [FROM-TO=]FILE  the run, or the stretch FROM-TO (TO may be 'exit'), as an animated GIF\n"
    "  --wav [FROM-TO=]FILE  the speaker as a 16-bit 48 kHz WAV\n"
    "  --mp4 [FROM-TO=]FILE  both as an MP4 through ffmpeg\n"
    "  --adapter A           the display adapter: vga (the default), ega, cga or mda\n"
    "  --until T             the machine stops at T if the program has not ended (default 600s)\n"
    "  --time HH:MM:SS.hh    the time of day at power-on (default: this computer's, now)\n"
    "  --help (or -h)        this text\n"
    "  --version             the version\n"
    "Each FILE is written whole or not at all, and each output needs one of its own.\n"
    "Exit status: the program's own (0, or 255 after ctrl-break); 124 when --until stopped the machine;\n"
    "2, with one line saying why, for a bad option or script, or a file or standard output that\n"
    "cannot be written.\n";

const char StandardOutputPath[] = "-";

namespace {

const std::vector<KnownOption>& KnownOptions() {
  static const std::vector<KnownOption> known = {
      {"--help"}, {"-h"}, {"--version"}, {"--keys", true}, {"--text", true}, {"--png", true}, {"--events", true},
      {"--gif", true}, {"--wav", true}, {"--mp4", true},
      {"--adapter", true}, {"--until", true}, {"--time", true}, {"--ans", true}, {"--xbin", true}, {"--bin", true}};
  return known;
}

std::optional<CaptureShot> ParseShot(CaptureShot::Kind kind, const std::string& text) {
  size_t equals = text.find('=');
  if (equals == std::string::npos) return {};
  CaptureShot shot{kind, std::nullopt, text.substr(equals + 1)};
  std::string moment = text.substr(0, equals);
  if (moment != "exit") {
    shot.atUs = ParseDurationUs(moment);
    if (!shot.atUs) return {};
  }
  return shot;
}

// What is wrong with an output's file name, or nothing: none at all, or standard output for what
// is not text.
std::string FileNameProblem(const std::string& path, bool text) {
  if (path.empty()) return "no file name";
  if (path == StandardOutputPath && !text)
    return "standard output takes text only (--text, --events); name a file ('./-' for one called -)";
  return std::string();
}

}  // namespace

const char* OptionName(CaptureShot::Kind kind) {
  switch (kind) {
    case CaptureShot::Kind::Text: return "--text";
    case CaptureShot::Kind::Png: return "--png";
    case CaptureShot::Kind::Ans: return "--ans";
    case CaptureShot::Kind::Xbin: return "--xbin";
    case CaptureShot::Kind::Bin: return "--bin";
  }
  return "--text";
}

std::vector<std::string> CaptureOptionNames() {
  std::vector<std::string> names;
  for (const KnownOption& option : KnownOptions()) names.push_back(option.name);
  return names;
}

std::optional<CaptureOptions> ParseCaptureOptions(const std::vector<std::string>& arguments, std::string& error) {
  CommandLine commandLine;
  if (!ReadCommandLine(arguments, KnownOptions(), commandLine, error)) return std::nullopt;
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
    } else if (option == "--version") {
      options.version = true;
    } else if (option == "--keys") {
      std::string scriptError;
      auto keys = ParseKeyScript(value, scriptError);
      if (!keys) {
        error = "--keys: " + scriptError;
        return std::nullopt;
      }
      options.run.keys = *keys;
    } else if (option == "--text" || option == "--png" || option == "--ans" || option == "--xbin" ||
               option == "--bin") {
      auto kind = option == "--text"  ? CaptureShot::Kind::Text
                  : option == "--png" ? CaptureShot::Kind::Png
                  : option == "--ans"  ? CaptureShot::Kind::Ans
                  : option == "--xbin" ? CaptureShot::Kind::Xbin
                                       : CaptureShot::Kind::Bin;
      auto shot = ParseShot(kind, value);
      if (!shot) {
        error = option + " '" + value + "': expected T=FILE with T a duration (4s, 250ms) or 'exit'";
        return std::nullopt;
      }
      std::string problem = FileNameProblem(shot->path, shot->kind == CaptureShot::Kind::Text);
      if (!problem.empty()) {
        error = option + " '" + value + "': " + problem;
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
      std::string problem = FileNameProblem(request->path, false);
      if (!problem.empty()) {
        error = option + " '" + value + "': " + problem;
        return std::nullopt;
      }
      options.recordings.push_back(*request);
    } else if (option == "--events") {
      std::string problem = FileNameProblem(value, true);
      if (!problem.empty()) {
        error = "--events '" + value + "': " + problem;
        return std::nullopt;
      }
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
