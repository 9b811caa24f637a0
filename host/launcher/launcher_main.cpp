#include "host/launcher/launcher_main.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/launcher/launcher_options.h"
#include "host/terminal/terminal_front_end.h"

int LauncherMain(int argc, char** argv, void (*programEntry)()) {
  std::string error;
  auto options = ParseLauncherOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "quorvale: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(LauncherUsage, stdout);
    return 0;
  }
  if (options->version) {
    std::printf("quorvale %s\n", QUORVALE_VERSION);
    return 0;
  }
  if (!isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "quorvale: needs a terminal on standard output (quorvale-capture runs it headless)\n");
    return 1;
  }
  if (!ApplyTestingAids(std::getenv("QUORVALE_TIME"), std::getenv("QUORVALE_KEYS"), std::getenv("QUORVALE_UNTIL"),
                        options->live, error)) {
    std::fprintf(stderr, "quorvale: %s\n", error.c_str());
    return 2;
  }
  return RunInTerminal(programEntry, options->live);
}
