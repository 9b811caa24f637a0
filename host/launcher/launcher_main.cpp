#include "host/launcher/launcher_main.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/caller/caller_screen.h"
#include "host/caller/door_call.h"
#include "host/files/standard_descriptors.h"
#include "host/text/message_text.h"
#include "host/launcher/launcher_options.h"
#include "host/run/exit_statuses.h"
#include "host/terminal/terminal_front_end.h"
#include "host/window/window_front_end.h"
#include "quorvale_version.h"

namespace {

// Where no display is named, that is why; else the display named and what SDL said of it.
std::string NoWindowReason(const std::string& sdlError) {
  std::string named = NamedDisplays();
  if (named.empty()) return "no display is named (DISPLAY and WAYLAND_DISPLAY are not set)";
  return named + ": " + QuotedForMessage(sdlError);
}

// What a door's drop file tells, for the caller's screen: the time left ends the run by then (or at
// --for, if that comes first), a caller without ANSI gets plain text, the screen length counts.
CallerScreenOptions WithDropFacts(CallerScreenOptions screen, const DropFacts& facts) {
  if (facts.secondsLeft) screen.run.leaveAtUs = EarlierOf(screen.run.leaveAtUs, *facts.secondsLeft * 1000000);
  screen.plainText = !facts.ansi;
  screen.screenRows = facts.screenRows;
  return screen;
}

// A board's caller served: the live run on the caller's screen for each call.
int ServeCallers(const LauncherOptions& options, void (*programEntry)(), const StandardDescriptors& standard) {
  CallerScreenOptions screen;
  screen.run = options.live.run;
  // A call to the service ends by itself: a caller who sits there holds a line no longer than that.
  if (options.caller.kind == CallerService::Kind::Telnet && !screen.run.leaveAtUs) screen.run.leaveAtUs = DefaultCallUs;
  screen.mute = options.live.mute;
  screen.charset = options.caller.charset;
  ServeDoorCall doorCall = [programEntry, screen](CallerLine& line, const DropFacts& facts) {
    return ServeCallerScreen(line, programEntry, WithDropFacts(screen, facts));
  };
  switch (options.caller.kind) {
    case CallerService::Kind::StdioDoor:
      return RunDoor({DoorCall::Line::Stdio, options.caller.doorDrop}, doorCall, standard);
    case CallerService::Kind::Door32:
      return RunDoor({DoorCall::Line::Door32, options.caller.dropFile}, doorCall, standard);
    case CallerService::Kind::Telnet: {
      screen.holdLastPageMs = ServiceLastPageMs;
      ServeCall serveCall = [programEntry, screen](CallerLine& line) { return ServeCallerScreen(line, programEntry, screen); };
      return RunService(options.caller.address, options.caller.limits, serveCall, options.caller.proxyProtocol);
    }
    case CallerService::Kind::None: break;
  }
  return UsageStatus;
}

}  // namespace

int LauncherMain(int argc, char** argv, void (*programEntry)()) {
  StandardDescriptors standard = OpenMissingStandardDescriptors();  // before anything is opened
  std::string error;
  auto options = ParseLauncherOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "quorvale: %s\n", error.c_str());
    return UsageStatus;
  }
  for (const std::string& unknown : options->unknownOptions)
    std::fprintf(stderr, "quorvale: '%s' is not an option of quorvale (see --help); ignored\n",
                 QuotedForMessage(unknown).c_str());
  if (options->help) {
    std::fputs(LauncherUsage().c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("quorvale %s\n", QUORVALE_VERSION);
    return 0;
  }
  if (!ApplyTestingAids(std::getenv("QUORVALE_TIME"), std::getenv("QUORVALE_KEYS"), std::getenv("QUORVALE_UNTIL"),
                        options->live.run, error)) {
    std::fprintf(stderr, "quorvale: %s\n", error.c_str());
    return UsageStatus;
  }
  if (options->caller.kind != CallerService::Kind::None) return ServeCallers(*options, programEntry, standard);
  if (TriesWindow(options->screen, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
    if (auto window = PictureWindow::Open(options->live.run.adapter, error))
      return RunInWindow(programEntry, options->live, *window);
    if (options->screen == Screen::Window) {
      std::fprintf(stderr, "quorvale: no window can open: %s\n", NoWindowReason(error).c_str());
      return FailureStatus;
    }
  }
  if (!isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "quorvale: needs a terminal on standard output (quorvale-capture runs it headless)\n");
    return FailureStatus;
  }
  return RunInTerminal(programEntry, options->live, options->graphics);
}
