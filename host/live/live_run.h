// The advertisement played live in the terminal or the window: the virtual PC in real time, shown
// and fed keys by a front end, held to the host's monotonic clock, with the speaker through the audio
// device. A board's caller and the web page run their own LiveHost (live_host.h), with a pacer and a
// sound of their own, behind the same FrontEnd. The run's setup (card, time of day, scripted keys,
// stop time) comes in whole; a front end only shows frames, passes on what the person does and says
// how its input can wake the machine.
#pragma once

#include <cstdint>
#include <vector>

#include "host/run/run_setup.h"
#include "pc/virtual/machine_types.h"

struct LiveOptions {
  RunSetup run;  // the time of day, scripted keys and stop time only for repeatable runs
  bool mute = false;
};

// What the person did since the front end was last asked.
struct FrontEndInput {
  // Told the front end: its wake descriptor was found with nothing to read at the end of the wait
  // just over, so there is no need to read it now.
  bool descriptorQuiet = false;
  // The front end's answer.
  std::vector<KeyStroke> keys;
  bool stop = false;  // end the run now (a signal, a closed window): no last page is shown
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // At every display refresh, first: keys pressed, and whether the run is to end.
  virtual void TakeInput(uint64_t nowUs, FrontEndInput& input) = 0;
  // Then the display as it stands at nowNs.
  virtual void ShowFrame(const DisplayState& display, uint64_t nowNs) = 0;
  // Once, when the program has ended or the machine was stopped at its stop time (not when the front
  // end asked to stop): the last page as the program left it.
  virtual void ShowLastPage(const DisplayState& display, uint64_t nowNs) = 0;

  // How the person's input may end the machine's waits, asked after every frame; the pacer goes by
  // these two and nothing else (pc/virtual/pacer.h). A descriptor that becomes readable when the
  // person does something (-1: none; the web page's waits end on its events without one) ...
  virtual int WakeFd() const { return -1; }
  // ... and whether the front end waits on time itself (a held key's repeat, an escape's timeout,
  // events already taken off the descriptor): then the machine comes back to it soon.
  virtual bool WaitsOnTime() const { return false; }
};

struct LiveResult {
  bool ended = false;            // the program ended itself, with exitCode
  uint8_t exitCode = 0;
  bool stoppedByFrontEnd = false;
  // The program's exit code, or StoppedStatus when the machine was stopped at the stop time.
  int ExitStatus() const;
};

LiveResult RunLive(void (*programEntry)(), const LiveOptions& options, FrontEnd& frontEnd);
