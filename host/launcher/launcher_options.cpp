#include "host/launcher/launcher_options.h"

#include "host/caller/caller_terminal.h"
#include "host/run/adapter_names.h"
#include "host/text/durations.h"
#include "host/text/message_text.h"
#include "host/text/option_table.h"
#include "host/run/time_of_day.h"

namespace {

// The usage, the options' two lists and the text around them.
const char Synopsis[] =
    "usage: quorvale [--window | --terminal] [--adapter vga|ega|cga|mda] [--graphics auto|kitty|sixel|text]\n"
    "                [--for DURATION] [--mute] [--help] [--version]\n"
    "       quorvale --door [--drop FILE] | --door32 FILE | --serve [ADDR:]PORT|systemd [--lines N]\n"
    "                [--lines-per-address N] [--proxy-protocol] [--charset cp437|utf8|ascii] [--for DURATION]\n"
    "Plays the quorvale advertisement in real time with the PC speaker through the audio device: in a\n"
    "window where a display is there (X11 or Wayland), else in this terminal. Any key but i ends it;\n"
    "i shows the info screen.\n";
const char BeforeCallers[] =
    "In a window: the picture at 4:3; Alt+Enter or F11 for full screen and back; F12 saves the\n"
    "picture as a PNG (the capture tool's), named with the time, in the pictures folder of\n"
    "user-dirs.dirs (XDG_PICTURES_DIR) or else the current folder, and the title says where;\n"
    "Ctrl+Break is the break, Ctrl+C the key 2E03h; closing the window ends the run (exit status 0);\n"
    "when the program ends, its last page stays until a key or the close.\n"
    "In a terminal: at least 80x25 characters, 80x50 for the whole info screen; Ctrl-C is Ctrl-Break.\n"
    "For a board's callers (ANSI-BBS in code page 437, or UTF-8 for xterm's kind; SyncTERM gets the\n"
    "program's own character set and the clicks as ANSI music):\n";
const int PlayList = 0, CallersList = 1;
const size_t PlayColumn = 16, CallersColumn = 18;  // where each list's help begins

using Given = const GivenOption&;

// A caller's service, the last of --door, --door32 and --serve counting.
bool Serve(LauncherOptions& options, CallerService::Kind kind) {
  options.caller.kind = kind;
  return true;
}

// In the order --help lists them.
const OptionRow<LauncherOptions> Rows[] = {
    {.name = "--window",
     .help = "in a window; where none can open, one line saying why and exit status 1",
     .apply = [](LauncherOptions& options, Given, std::string&) {
       options.screen = Screen::Window;
       return true;
     }},
    {.name = "--terminal",
     .help = "in this terminal, even where a display is there",
     .apply = [](LauncherOptions& options, Given, std::string&) {
       options.screen = Screen::Terminal;
       return true;
     }},
    {.name = "--adapter",
     .value = "A",
     .help = "the display adapter of the virtual PC (default vga)",
     .apply = [](LauncherOptions& options, Given given, std::string& error) {
       return PutValue(AdapterFromName(given.value), options.live.run.adapter, given,
                       std::string("expected ") + AdapterNameList, error);
     },
     .valueHint = AdapterNameList},
    {.name = "--graphics",
     .value = "G",
     .help = "plays in this terminal, even where a display is there: the picture through kitty's\n"
             "graphics protocol or sixel, or the page as text; auto (the default) asks the\n"
             "terminal what it shows, text where it says nothing",
     .apply = [](LauncherOptions& options, Given given, std::string& error) {
       options.graphicsGiven = true;
       return PutValue(GraphicsChoiceFromName(given.value), options.graphics, given,
                       std::string("expected ") + GraphicsChoiceList, error);
     },
     .valueHint = GraphicsChoiceList},
    {.name = "--for",
     .value = "D",
     .help = "after the duration D (such as 90s or 1.5s) the advertisement leaves as after a key:\n"
             "the wipe, the credits, exit status 0; a window keeps the last page 3 s",
     .apply = [](LauncherOptions& options, Given given, std::string& error) {
       return PutValue(ParseDurationUs(given.value), options.live.run.leaveAtUs, given,
                       "expected a duration such as 90s or 1.5s", error);
     },
     .valueHint = "a duration such as 90s or 1.5s"},
    {.name = "--mute",
     .help = "no sound",
     .apply = [](LauncherOptions& options, Given, std::string&) {
       options.live.mute = true;
       return true;
     }},
    {.name = "--help",
     .help = "this text",
     .apply = [](LauncherOptions& options, Given, std::string&) {
       options.help = true;
       return true;
     }},
    {.name = "-h",  // as other programs take it; --help lists the one name
     .apply = [](LauncherOptions& options, Given, std::string&) {
       options.help = true;
       return true;
     }},
    {.name = "--version",
     .help = "the version",
     .apply = [](LauncherOptions& options, Given, std::string&) {
       options.version = true;
       return true;
     }},
    {.name = "--door",
     .help = "a door: the caller's line on standard input and output",
     .apply = [](LauncherOptions& options, Given, std::string&) {
       return Serve(options, CallerService::Kind::StdioDoor);
     },
     .list = CallersList},
    {.name = "--drop",
     .value = "FILE",
     .help = "the board's DOOR.SYS or DORINFO1.DEF for --door: the caller's time left (the door\n"
             "leaves by then, or at --for if that is earlier), ANSI or plain text, screen length",
     .apply = [](LauncherOptions& options, Given given, std::string& error) {
       if (given.value.empty()) {
         error = "--drop: the drop file's name is empty";
         return false;
       }
       options.caller.doorDrop = given.value;
       return true;
     },
     .valueHint = "a DOOR.SYS or DORINFO1.DEF file",
     .list = CallersList},
    {.name = "--door32",
     .value = "FILE",
     .help = "a door: the line the DOOR32.SYS file names, and the caller's time left and ANSI",
     .apply = [](LauncherOptions& options, Given given, std::string&) {
       options.caller.dropFile = given.value;
       return Serve(options, CallerService::Kind::Door32);
     },
     .valueHint = "a DOOR32.SYS file",
     .list = CallersList},
    {.name = "--serve",
     .value = "[ADDR:]PORT",
     .help = "a telnet service of its own, a process per caller (ADDR 127.0.0.1 by default),\n"
             "web pages' terminals on the same port by WebSocket; --serve systemd: on the listening\n"
             "socket a systemd socket unit hands over; each call lasts --for (600s unless given), a\n"
             "caller who takes nothing of what waits for a minute is hung up, and one whose call\n"
             "ended keeps its last page 3 s",
     .apply = [](LauncherOptions& options, Given given, std::string& error) {
       if (!ParseServiceAddress(given.value, options.caller.address, error)) {
         error = "--serve: " + error;
         return false;
       }
       return Serve(options, CallerService::Kind::Telnet);
     },
     .valueHint = "[ADDR:]PORT or systemd",
     .list = CallersList},
    {.name = "--lines",
     .value = "N",
     .help = "callers at once for --serve (default 32); one more hears the line is busy",
     .apply = [](LauncherOptions& options, Given given, std::string& error) {
       if (!ParseLineCount(given.value, options.caller.limits.lines, error)) {
         error = "--lines: " + error;
         return false;
       }
       return true;
     },
     .valueHint = "a number of lines",
     .list = CallersList},
    {.name = "--lines-per-address",
     .value = "N",
     .help = "of them from one address (an IPv6 /64 counts as one; default 4)",
     .apply = [](LauncherOptions& options, Given given, std::string& error) {
       if (!ParseLineCount(given.value, options.caller.limits.linesPerAddress, error)) {
         error = "--lines-per-address: " + error;
         return false;
       }
       return true;
     },
     .valueHint = "a number of lines",
     .list = CallersList},
    {.name = "--proxy-protocol",
     .help = "for --serve behind a load balancer: every connection starts with the PROXY\n"
             "protocol's header (v1 or v2), which names the caller; one without it is closed",
     .apply = [](LauncherOptions& options, Given, std::string&) {
       options.caller.proxyProtocol = true;
       return true;
     },
     .list = CallersList},
    {.name = "--charset",
     .value = "C",
     .help = "the caller's characters whatever the terminal says: cp437, utf8 or ascii",
     .apply = [](LauncherOptions& options, Given given, std::string& error) {
       return PutValue(CharsetFromName(given.value), options.caller.charset, given,
                       std::string("expected ") + CharsetNameList, error);
     },
     .valueHint = CharsetNameList,
     .list = CallersList},
};
const std::span<const OptionRow<LauncherOptions>> Table(Rows);

}  // namespace

const char GraphicsChoiceList[] = "auto, kitty, sixel or text";

std::optional<GraphicsChoice> GraphicsChoiceFromName(const std::string& name) {
  if (name == "auto") return GraphicsChoice::Auto;
  if (name == "kitty") return GraphicsChoice::Kitty;
  if (name == "sixel") return GraphicsChoice::Sixel;
  if (name == "text") return GraphicsChoice::Text;
  return std::nullopt;
}

std::string LauncherUsage() {
  return Synopsis + OptionList(Table, PlayList, PlayColumn) + BeforeCallers +
         OptionList(Table, CallersList, CallersColumn);
}

std::vector<std::string> LauncherOptionNames() { return OptionNames(Table); }

std::optional<LauncherOptions> ParseLauncherOptions(const std::vector<std::string>& arguments, std::string& error) {
  LauncherOptions options;
  std::vector<std::string> others;
  if (!ReadOptions(arguments, Table, options, others, error)) return std::nullopt;
  // Any other argument is the advertisement's, and it takes none.
  for (const std::string& other : others)
    if (other.size() > 1 && other[0] == '-') options.unknownOptions.push_back(other);
  if (!options.caller.doorDrop.empty() && options.caller.kind != CallerService::Kind::StdioDoor) {
    error = "--drop FILE goes with --door (--door32 names its own file)";
    return std::nullopt;
  }
  if (options.caller.proxyProtocol && options.caller.kind != CallerService::Kind::Telnet) {
    error = "--proxy-protocol goes with --serve";
    return std::nullopt;
  }
  // Each of the --graphics forms draws in a terminal: asked for, it is the terminal's, display or not.
  if (options.graphicsGiven) {
    if (options.screen == Screen::Window) {
      error = "--graphics draws in a terminal, and --window shows the picture in a window: give one of them";
      return std::nullopt;
    }
    options.screen = Screen::Terminal;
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
