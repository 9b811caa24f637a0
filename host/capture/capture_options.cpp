#include "host/capture/capture_options.h"

#include "host/run/adapter_names.h"
#include "host/run/time_of_day.h"
#include "host/text/durations.h"
#include "host/text/option_table.h"

const char StandardOutputPath[] = "-";

namespace {

// The usage above the options' list, and what follows the list.
const char Synopsis[] =
    "usage: quorvale-capture [--keys SCRIPT] [--text T=FILE]... [--png T=FILE]... [--events FILE]\n"
    "                        [--gif [FROM-TO=]FILE]... [--wav [FROM-TO=]FILE]... [--mp4 [FROM-TO=]FILE]...\n"
    "                        [--adapter vga|ega|cga|mda] [--until T] [--time HH:MM:SS.hh] [--help] [--version]\n"
    "                        [--ans T=FILE]... [--xbin T=FILE]... [--bin T=FILE]...\n"
    "Runs the advertisement on the virtual PC, headless and in fast-forward. T is a virtual time from\n"
    "power-on: a duration (30us, 250ms, 4s, 1.5s) or 'exit', the end of the run.\n";
const char Closing[] =
    "Each FILE is written whole or not at all, and each output needs one of its own.\n"
    "Exit status: the program's own (0, or 255 after ctrl-break); 124 when --until stopped the machine;\n"
    "2, with one line saying why, for a bad option or script, or a file or standard output that\n"
    "cannot be written.\n";
const size_t HelpColumn = 24;  // where the options' help begins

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

using Given = const GivenOption&;

// --text, --png, --ans, --xbin, --bin.
bool AddShot(CaptureShot::Kind kind, CaptureOptions& options, Given given, std::string& error) {
  auto shot = ParseShot(kind, given.value);
  if (!shot) {
    error = WrongValue(given, "expected T=FILE with T a duration (4s, 250ms) or 'exit'");
    return false;
  }
  std::string problem = FileNameProblem(shot->path, kind == CaptureShot::Kind::Text);
  if (!problem.empty()) {
    error = WrongValue(given, problem);
    return false;
  }
  options.shots.push_back(*shot);
  return true;
}

// --gif, --wav, --mp4.
bool AddRecording(RecordingRequest::Kind kind, CaptureOptions& options, Given given, std::string& error) {
  std::string recordingError;
  auto request = ParseRecordingRequest(kind, given.value, recordingError);
  if (!request) {
    error = WrongValue(given, recordingError);
    return false;
  }
  std::string problem = FileNameProblem(request->path, false);
  if (!problem.empty()) {
    error = WrongValue(given, problem);
    return false;
  }
  options.recordings.push_back(*request);
  return true;
}

// In the order --help lists them.
const OptionRow<CaptureOptions> Rows[] = {
    {.name = "--keys",
     .value = "SCRIPT",
     .help = "keys and the durations between them, separated by spaces: \"5s i 7s x\"\n"
             "presses i at 5 s and x at 12 s. A printable character is itself; the\n"
             "other keys by name:\n"
             "  esc enter space tab backspace up down left right home end pgup pgdn\n"
             "  ins del f1..f12 alt-a..alt-z alt-f1..alt-f12 ctrl-c ctrl-break",
     .apply = [](CaptureOptions& options, Given given, std::string& error) {
       std::string scriptError;
       auto keys = ParseKeyScript(given.value, scriptError);
       if (!keys) {
         error = "--keys: " + scriptError;
         return false;
       }
       options.run.keys = *keys;
       return true;
     }},
    {.name = "--text",
     .value = "T=FILE",
     .help = "the page at T as text; FILE '-' is standard output, where the pages\n"
             "follow one another in time (and the events come last)",
     .apply = [](CaptureOptions& options, Given given, std::string& error) {
       return AddShot(CaptureShot::Kind::Text, options, given, error);
     }},
    {.name = "--png",
     .value = "T=FILE",
     .help = "the picture at T as a PNG",
     .apply = [](CaptureOptions& options, Given given, std::string& error) {
       return AddShot(CaptureShot::Kind::Png, options, given, error);
     }},
    {.name = "--ans",
     .value = "T=FILE",
     .help = "the page at T as an ANSi art file: code page 437 in a bulletin board's\n"
             "colours, and a SAUCE record",
     .apply = [](CaptureOptions& options, Given given, std::string& error) {
       return AddShot(CaptureShot::Kind::Ans, options, given, error);
     }},
    {.name = "--xbin",
     .value = "T=FILE",
     .help = "the page at T as an XBin art file, with the palette and the character set\n"
             "in force and a SAUCE record",
     .apply = [](CaptureOptions& options, Given given, std::string& error) {
       return AddShot(CaptureShot::Kind::Xbin, options, given, error);
     }},
    {.name = "--bin",
     .value = "T=FILE",
     .help = "the page at T as a BIN art file: the character and attribute pairs, SAUCE",
     .apply = [](CaptureOptions& options, Given given, std::string& error) {
       return AddShot(CaptureShot::Kind::Bin, options, given, error);
     }},
    {.name = "--events",
     .value = "FILE",
     .help = "the timeline: keys, tones, the speaker, modes, the exit ('-' as for --text)",
     .apply = [](CaptureOptions& options, Given given, std::string& error) {
       std::string problem = FileNameProblem(given.value, true);
       if (!problem.empty()) {
         error = WrongValue(given, problem);
         return false;
       }
       options.eventsPath = given.value;
       return true;
     }},
    {.name = "--gif",
     .value = "[FROM-TO=]FILE",
     .help = "the run, or the stretch FROM-TO (TO may be 'exit'), as an animated GIF",
     .apply = [](CaptureOptions& options, Given given, std::string& error) {
       return AddRecording(RecordingRequest::Kind::Gif, options, given, error);
     }},
    {.name = "--wav",
     .value = "[FROM-TO=]FILE",
     .help = "the speaker as a 16-bit 48 kHz WAV",
     .apply = [](CaptureOptions& options, Given given, std::string& error) {
       return AddRecording(RecordingRequest::Kind::Wav, options, given, error);
     }},
    {.name = "--mp4",
     .value = "[FROM-TO=]FILE",
     .help = "both as an MP4 through ffmpeg",
     .apply = [](CaptureOptions& options, Given given, std::string& error) {
       return AddRecording(RecordingRequest::Kind::Mp4, options, given, error);
     }},
    {.name = "--adapter",
     .value = "A",
     .help = "the display adapter: vga (the default), ega, cga or mda",
     .apply = [](CaptureOptions& options, Given given, std::string& error) {
       return PutValue(AdapterFromName(given.value), options.run.adapter, given,
                       std::string("expected ") + AdapterNameList, error);
     }},
    {.name = "--until",
     .value = "T",
     .help = "the machine stops at T if the program has not ended (default 600s)",
     .apply = [](CaptureOptions& options, Given given, std::string& error) {
       return PutValue(ParseDurationUs(given.value), options.run.untilUs, given, "expected a duration such as 600s",
                       error);
     }},
    {.name = "--time",
     .value = "HH:MM:SS.hh",
     .help = "the time of day at power-on (default: this computer's, now)",
     .apply = [](CaptureOptions& options, Given given, std::string& error) {
       return PutValue(ParseTimeOfDay(given.value), options.run.startCentiseconds, given,
                       "expected HH:MM:SS.hh, such as 21:30:00.00", error);
     }},
    {.name = "--help",
     .help = "this text",
     .apply = [](CaptureOptions& options, Given, std::string&) {
       options.help = true;
       return true;
     },
     .alias = "-h"},
    {.name = "--version",
     .help = "the version",
     .apply = [](CaptureOptions& options, Given, std::string&) {
       options.version = true;
       return true;
     }},
};
const std::span<const OptionRow<CaptureOptions>> Table(Rows);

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

std::string CaptureUsage() {
  return Synopsis + OptionList(Table, 0, HelpColumn) + Closing;
}

std::vector<std::string> CaptureOptionNames() { return OptionNames(Table); }

std::optional<CaptureOptions> ParseCaptureOptions(const std::vector<std::string>& arguments, std::string& error) {
  CaptureOptions options;
  if (!ReadOnlyOptions(arguments, Table, options, error)) return std::nullopt;
  return options;
}
