// The advertisement played live: the virtual PC in real time, shown and fed keys by a front end (the
// terminal today; a window or a web page the same way), with the speaker through the audio device.
// The live run owns the machine, the pacing, the scripted keys, the stop time and the sound; a front
// end only shows frames and passes on what the person does.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/common/key_script.h"
#include "pc/virtual/machine_types.h"

struct LiveOptions {
  Adapter adapter = Adapter::Vga;
  bool mute = false;
  // For repeatable runs: the time of day at power-on (empty: the host's local time), keys at virtual
  // times, a virtual time to stop at.
  std::optional<uint32_t> startCentiseconds;
  std::vector<ScriptedKey> keys;
  std::optional<uint64_t> untilUs;
};

// What the person did since the front end was last asked.
struct FrontEndInput {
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
  // A descriptor that becomes readable when the person does something (-1: none). The machine's
  // waits end at once then, so that keys are taken without delay while the program idles.
  virtual int InputFd() const { return -1; }
};

struct LiveResult {
  bool ended = false;            // the program ended itself, with exitCode
  uint8_t exitCode = 0;
  bool stoppedByFrontEnd = false;
  // The program's exit code, or StoppedStatus when the machine was stopped at the stop time.
  int ExitStatus() const;
};

LiveResult RunLive(void (*programEntry)(), const LiveOptions& options, FrontEnd& frontEnd);
