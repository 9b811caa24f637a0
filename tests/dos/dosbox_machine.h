// quorvale.com run in DOSBox, as the capture tool runs the program on the virtual PC: keys in at
// BIOS ticks, the visible page looked at at chosen moments, the exit code out.
//
// The DOS side is DOSRUN.COM (dos_runner.cpp), which starts the program as its child at the edge of
// a tick with the tick count set, feeds the keys and takes the pages from the timer's interrupt,
// and writes them down when the program has ended. DOSBox runs headless (SDL's dummy video driver, no
// sound device) at a fixed number of cycles a millisecond, and, unless asked for real time, with its
// clock shimmed so that it never sleeps: the same run, several times faster than real time.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/run/run_setup.h"
#include "pc/virtual/machine_types.h"

// Where the tick k of a run starts, in microseconds from the start (rounded up), and the first tick
// that starts at or after a moment. TickAtOrAfterUs(TickStartUs(k)) == k.
uint64_t TickStartUs(uint64_t tick);
uint64_t TickAtOrAfterUs(uint64_t us);

struct DosboxRunOptions {
  // The card, the time of day the program starts at (empty: the host's), the keys, and the moment
  // from which the program is ended at its next DOS call.
  RunSetup run;
  std::vector<std::optional<uint64_t>> shots;  // moments in us; empty: after the program has ended
  // DOSBox's own screenshot of the screen at this moment (on the first tick at or after it): the
  // machine is held still there, inside the timer's interrupt, while DOSBox takes the picture.
  std::optional<uint64_t> pictureUs;
  bool recordSound = false;             // DOSBox's recording of the sound, from the program's start
  std::optional<uint16_t> memoryParagraphs;  // the memory block the program gets
  bool waitForKey = false;              // a key before the program starts
  int cycles = 3000;                    // DOSBox's fixed cycles a millisecond
  bool realTime = false;                // DOSBox's own clock, as when played
  bool window = false;                  // a window on $DISPLAY instead of the dummy video driver
  int timeoutSeconds = 240;             // DOSBox is killed after this, whatever it is doing
  std::string keepFolder;               // where to leave the run's files; empty: a folder removed after
  // Called about every 10 ms while DOSBox runs, with its process and the wall seconds since its start.
  std::function<void(pid_t, double)> whileRunning;
};

struct DosboxPage {
  DisplayState display;  // its page points into bytes
  std::vector<uint8_t> bytes;
};

struct DosboxRunResult {
  std::string problem;      // empty when the run went through
  int exitCode = -1;        // the program's
  int exitType = 0;         // DOS's termination type: 0 normal, 1 Ctrl-C
  bool vectorsSame = false; // interrupt vectors 1Bh and 23h after the run as before it
  std::vector<DosboxPage> pages;  // one for each shot, in the order asked for
  double dosboxCpuSeconds = 0;    // host CPU used by DOSBox
  double wallSeconds = 0;
  std::string folder;       // the run's files, when kept
  std::vector<std::string> captures;  // DOSBox's screenshots (.png) and sound files (.wav), in captures/
};

// The DOSBox binary (QUORVALE_DOSBOX, else dosbox on the PATH), or empty when there is none.
std::string FindDosbox();

// The message for a machine without DOSBox.
extern const char NoDosboxMessage[];

// Runs comFile (quorvale.com) with runnerFile (DOSRUN.COM) in DOSBox. shimFile: the clock shim,
// preloaded unless options.realTime.
DosboxRunResult RunInDosbox(const std::string& comFile, const std::string& runnerFile, const std::string& shimFile,
                            const DosboxRunOptions& options);

// A page as the capture tool's --text writes it.
std::string FormatDosboxPage(const DosboxPage& page);
