// The advertisement watched live in the terminal it was started from: the virtual PC in real time,
// its page drawn at every display refresh, keys from the terminal into the keyboard BIOS, the speaker
// through the audio device, and the terminal given back as it was found, with the program's last
// page left on its normal screen as a PC leaves it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/common/key_script.h"
#include "pc/virtual/virtual_pc.h"

struct FrontEndOptions {
  Adapter adapter = Adapter::Vga;
  bool mute = false;
  // For repeatable runs: the time of day at power-on, keys at virtual times, a virtual time to stop at.
  std::optional<uint32_t> startCentiseconds;
  std::vector<ScriptedKey> keys;
  std::optional<uint64_t> untilUs;
};

// The exit status when the machine was stopped at untilUs with the program still running.
const int StoppedStatus = 124;

// Runs the program until it ends and returns its exit code (StoppedStatus when stopped at untilUs).
// Standard output must be a terminal. A signal that ends the run is raised again once the terminal
// is restored, so this does not return then.
int RunInTerminal(void (*programEntry)(), const FrontEndOptions& options);
