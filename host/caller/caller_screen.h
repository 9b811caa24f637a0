// The caller's screen: the advertisement live on the virtual PC for one call, its page drawn on the
// caller's terminal over the line, only what changed, in the terminal's own dialect (a bulletin
// board's ANSI-BBS in code page 437, or UTF-8 for xterm's kind: caller_terminal.h); at a CTerm
// caller's, the program's own character set in a loadable font and the speaker as ANSI music. The
// caller's keys go to the keyboard BIOS.
//
// A slow or stuck caller costs nothing: a frame is drawn only when the line has sent everything
// before it (the next frame's difference covers the ones left out), and what is pending goes out
// while the machine waits. When the program ends, or the call is asked to stop, the last page is
// drawn and the line left as a board expects it back: colours reset, the terminal's own font, the
// cursor shown below the last row written, automatic wrapping on again.
#pragma once

#include <optional>

#include "host/caller/call_service.h"
#include "host/caller/caller_line.h"
#include "host/run/exit_statuses.h"
#include "host/run/run_setup.h"
#include "host/terminal_protocol/terminal_charset.h"

struct CallerScreenOptions {
  RunSetup run;                    // the time of day, scripted keys and stop time only for repeatable runs;
                                   // its leaveAtUs the call's end of its own (--for, the time left)
  bool mute = false;               // no music
  std::optional<Charset> charset;  // --charset: the characters whatever the terminal
  uint64_t stalledLineUs = StalledLineUs;  // how long a caller may take nothing of what waits
  bool plainText = false;          // a terminal without ANSI (a drop file says so): plain_page.h, nothing asked
  int screenRows = 0;              // a drop file's screen length, where the line tells no size; 0 not known
  // How long the last page stays when the program has ended, before the call returns, unless the
  // caller presses a key first: the service's callers keep the credits on their screens this long
  // before the hang-up (a terminal such as SyncTERM closes its window on it); a door returns at
  // once, since the board draws its own screen next.
  int holdLastPageMs = 0;
};

// The service's holdLastPageMs.
const int ServiceLastPageMs = 3000;

// The program's exit status, StoppedStatus at the run's stop time, StopAskedStatus when asked to
// stop, BrokenOffStatus when the caller pressed Ctrl-C twice (the second before the program acted on
// the first): each with the last page and the line left as a board expects it. HungUpStatus when the
// caller hung up; StalledStatus, with nothing more sent, for a caller who took nothing for
// stalledLineUs. The run leaves by itself at the setup's leaveAtUs.
int ServeCallerScreen(CallerLine& line, void (*programEntry)(), const CallerScreenOptions& options);
