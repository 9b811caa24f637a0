#include "host/launcher/launcher_options.h"

#include "host/caller/caller_terminal.h"
#include "host/run/adapter_names.h"
#include "host/text/command_line.h"
#include "host/text/durations.h"
#include "host/text/message_text.h"
#include "host/run/time_of_day.h"

const char LauncherUsage[] =
    "usage: quorvale [--window | --terminal] [--adapter vga|ega|cga|mda] [--graphics auto|kitty|sixel|text]\n"
    "                [--for DURATION] [--mute] [--help] [--version]\n"
    "       quorvale --door [--drop FILE] | --door32 FILE | --serve [ADDR:]PORT|systemd [--lines N] [--proxy-protocol]\n"
    "                [--charset cp437|utf8|ascii] [--for DURATION]\n"
    "Plays the quorvale advertisement in real time with the PC speaker through the audio device: in a\n"
    "window where a display is there (X11 or Wayland), else in this terminal. Any key but i ends it;\n"
    "i shows the info screen.\n"
    "  --window      in a window; where none can open, one line saying why and exit status 1\n"
    "  --terminal    in this terminal, even where a display is there\n"
    "  --adapter A   the display adapter of the virtual PC (default vga)\n"
    "  --graphics G  in a terminal: the picture through kitty's graphics protocol or sixel, or the page\n"
    "                as text; auto (the default) asks the terminal what it shows, text where it says nothing\n"
    "  --for D       leave by itself after D (such as 30s, 2.5s or 250ms) as after a key: the wipe and\n"
    "                the credits, exit status 0; for --serve, each call\n"
    "  --mute        no sound\n"
    "  --help        this text\n"
    "  --version     the version\n"
    "In a window: the picture at 4:3; Alt+Enter or F11 for full screen and back; Ctrl+Break is the\n"
    "break, Ctrl+C the key 2E03h; closing the window ends the run (exit status 0); when the program\n"
    "ends, its last page stays until a key or the close.\n"
    "In a terminal: at least 80x25 characters, 80x50 for the whole info screen; Ctrl-C is Ctrl-Break.\n"
    "For a board's callers (ANSI-BBS in code page 437, or UTF-8 for xterm's kind; SyncTERM gets the\n"
    "program's own character set and the clicks as ANSI music):\n"
    "  --door          a door: the caller's line on standard input and output\n"
    "  --drop FILE     the board's DOOR.SYS or DORINFO1.DEF for --door: the caller's time left (the door\n"
    "                  leaves by then, or at --for if that is earlier), ANSI or plain text, screen length\n"
    "  --door32 FILE   a door: the line the DOOR32.SYS file names, and the caller's time left and ANSI\n"
    "  --serve [ADDR:]PORT  a telnet service of its own, a process per caller (ADDR 127.0.0.1 by default),\n"
    "                  web pages' terminals on the same port by WebSocket; a caller keeps the last page 3 s;\n"
    "                  --serve systemd: on the listening socket a systemd socket unit hands over\n"
    "  --lines N       callers at once for --serve (default 32); one more hears the line is busy\n"
    "  --proxy-protocol  for --serve behind a load balancer: every connection starts with the PROXY\n"
    "                  protocol's header (v1 or v2), which names the caller; one without it is closed\n"
    "  --charset C     the caller's characters whatever the terminal says: cp437, utf8 or ascii\n";

namespace {

// --door, --door32, --serve, --lines, --charset; false with error for a wrong value.
bool ReadCallerOption(const GivenOption& given, CallerService& caller, std::string& error) {
  if (given.name == "--door") {
    caller.kind = CallerService::Kind::StdioDoor;
  } else if (given.name == "--drop") {
    caller.doorDrop = given.value;
    caller.dropGiven = true;
  } else if (given.name == "--proxy-protocol") {
    caller.proxyProtocol = true;
  } else if (given.name == "--door32") {
    caller.kind = CallerService::Kind::Door32;
    caller.dropFile = given.value;
  } else if (given.name == "--serve") {
    caller.kind = CallerService::Kind::Telnet;
    if (!ParseServiceAddress(given.value, caller.address, error)) {
      error = "--serve: " + error;
      return false;
    }
  } else if (given.name == "--lines") {
    if (!ParseLineCount(given.value, caller.lines, error)) {
      error = "--lines: " + error;
      return false;
    }
  } else if (given.name == "--charset") {
    caller.charset = CharsetFromName(given.value);
    if (!caller.charset) {
      error = "--charset '" + QuotedForMessage(given.value) + "': expected " + CharsetNameList;
      return false;
    }
  }
  return true;
}

}  // namespace

const char GraphicsChoiceList[] = "auto, kitty, sixel or text";

std::optional<GraphicsChoice> GraphicsChoiceFromName(const std::string& name) {
  if (name == "auto") return GraphicsChoice::Auto;
  if (name == "kitty") return GraphicsChoice::Kitty;
  if (name == "sixel") return GraphicsChoice::Sixel;
  if (name == "text") return GraphicsChoice::Text;
  return std::nullopt;
}

std::optional<LauncherOptions> ParseLauncherOptions(const std::vector<std::string>& arguments, std::string& error) {
  static const std::vector<KnownOption> KnownOptions = {
      {"--help"}, {"-h"}, {"--version"}, {"--mute"}, {"--window"}, {"--terminal"},
      {"--adapter", true, AdapterNameList}, {"--graphics", true, GraphicsChoiceList}, {"--door"},
      {"--door32", true, "a DOOR32.SYS file"}, {"--serve", true, "[ADDR:]PORT or systemd"}, {"--lines", true, "a number of lines"},
      {"--charset", true, CharsetNameList}, {"--drop", true, "a DOOR.SYS or DORINFO1.DEF file"},
      {"--proxy-protocol"}, {"--for", true, "a duration such as 30s or 250ms"}};
  CommandLine commandLine;
  if (!ReadCommandLine(arguments, KnownOptions, commandLine, error)) return std::nullopt;
  // Any other argument is the advertisement's, and it takes none.
  LauncherOptions options;
  for (const std::string& other : commandLine.others)
    if (other.size() > 1 && other[0] == '-') options.unknownOptions.push_back(other);
  for (const GivenOption& given : commandLine.options) {
    if (given.name == "--help" || given.name == "-h") {
      options.help = true;
    } else if (given.name == "--version") {
      options.version = true;
    } else if (given.name == "--mute") {
      options.live.mute = true;
    } else if (given.name == "--window") {
      options.screen = Screen::Window;
    } else if (given.name == "--terminal") {
      options.screen = Screen::Terminal;
    } else if (given.name == "--adapter") {
      auto adapter = AdapterFromName(given.value);
      if (!adapter) {
        error = "--adapter '" + QuotedForMessage(given.value) + "': expected " + AdapterNameList;
        return std::nullopt;
      }
      options.live.run.adapter = *adapter;
    } else if (given.name == "--for") {
      auto us = ParseDurationUs(given.value);
      if (!us) {
        error = "--for '" + QuotedForMessage(given.value) + "': expected a duration such as 30s, 2.5s or 250ms";
        return std::nullopt;
      }
      options.live.run.leaveAtUs = us;
    } else if (given.name == "--graphics") {
      auto graphics = GraphicsChoiceFromName(given.value);
      if (!graphics) {
        error = "--graphics '" + QuotedForMessage(given.value) + "': expected " + GraphicsChoiceList;
        return std::nullopt;
      }
      options.graphics = *graphics;
    } else if (!ReadCallerOption(given, options.caller, error)) {
      return std::nullopt;
    }
  }
  if (options.caller.dropGiven && options.caller.kind != CallerService::Kind::StdioDoor) {
    error = "--drop FILE goes with --door (--door32 names its own file)";
    return std::nullopt;
  }
  if (options.caller.proxyProtocol && options.caller.kind != CallerService::Kind::Telnet) {
    error = "--proxy-protocol goes with --serve";
    return std::nullopt;
  }
  return options;
}

bool ApplyTestingAids(const char* time, const char* keys, const char* until, RunSetup& run,
                      std::string& error) {
  if (time) {
    auto centiseconds = ParseTimeOfDay(time);
    if (!centiseconds) {
      error = "QUORVALE_TIME '" + QuotedForMessage(time) + "': expected HH:MM:SS.hh, such as 21:30:00.00";
      return false;
    }
    run.startCentiseconds = centiseconds;
  }
  if (keys) {
    std::string scriptError;
    auto script = ParseKeyScript(keys, scriptError);
    if (!script) {
      error = "QUORVALE_KEYS: " + scriptError;
      return false;
    }
    run.keys = *script;
  }
  if (until) {
    auto us = ParseDurationUs(until);
    if (!us) {
      error = "QUORVALE_UNTIL '" + QuotedForMessage(until) + "': expected a duration such as 4s or 250ms";
      return false;
    }
    run.untilUs = us;
  }
  return true;
}
