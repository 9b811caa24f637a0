// The launcher's command line and the environment's testing aids.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/caller/call_service.h"
#include "host/launcher/screen_choice.h"
#include "host/live/live_run.h"
#include "host/terminal/terminal_probe.h"
#include "host/terminal_protocol/terminal_charset.h"

// Where a caller of a board is served: a door on standard input and output, the line a DOOR32.SYS
// file names, or a telnet service of quorvale's own.
struct CallerService {
  enum class Kind { None, StdioDoor, Door32, Telnet } kind = Kind::None;
  std::string dropFile;      // Door32's DOOR32.SYS
  std::string doorDrop;      // StdioDoor's --drop: a DOOR.SYS or DORINFOn.DEF
  ServiceAddress address;    // Telnet
  ServiceLimits limits;      // Telnet: --lines, --lines-per-address
  bool proxyProtocol = false;  // Telnet: --proxy-protocol
  std::optional<Charset> charset;  // --charset
};

struct LauncherOptions {
  bool help = false;
  bool version = false;
  Screen screen = Screen::Chosen;  // --window, --terminal: the last one given
  LiveOptions live;
  GraphicsChoice graphics = GraphicsChoice::Auto;  // --graphics,
  bool graphicsGiven = false;                       // which, given, chooses the terminal
  CallerService caller;
  // Arguments that look like options (they start with '-') but are none of ours: ignored, as every
  // argument the advertisement is given, but worth a word, since they were most likely meant for us.
  std::vector<std::string> unknownOptions;
};

// The launcher's own options (--help, --version, --adapter vga|ega|cga|mda, --mute, --window,
// --terminal, --graphics auto|kitty|sixel|text, --for DURATION; for callers --door [--drop FILE],
// --door32 FILE, --serve [ADDR:]PORT, --lines N, --lines-per-address N, --proxy-protocol,
// --charset cp437|utf8|ascii: the last of --door, --door32 and --serve counts); any other argument is
// ignored, as the advertisement takes none (those that look like options are listed in
// unknownOptions). Nothing, with error saying why, for an option of ours given a wrong value, --drop
// without --door or --proxy-protocol without --serve. --for is live.run.leaveAtUs.
std::optional<LauncherOptions> ParseLauncherOptions(const std::vector<std::string>& arguments, std::string& error);

// Testing aids for repeatable runs, read from the environment (a null pointer: not set):
// QUORVALE_TIME=HH:MM:SS.hh the time of day at power-on, QUORVALE_KEYS a key script in the capture
// tool's form, QUORVALE_UNTIL=T a virtual time at which to stop the machine.
bool ApplyTestingAids(const char* time, const char* keys, const char* until, RunSetup& run,
                      std::string& error);

// The usage, and the options' lists from the parser's own table: what --help prints.
std::string LauncherUsage();
// Every option the parser takes, as written ("--adapter", "-h").
std::vector<std::string> LauncherOptionNames();
extern const char GraphicsChoiceList[];  // "auto, kitty, sixel or text"
std::optional<GraphicsChoice> GraphicsChoiceFromName(const std::string& name);
