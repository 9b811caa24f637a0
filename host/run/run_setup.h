// What every run of the advertisement is set up from, whoever hosts it (the capture tool, the live
// run in a terminal or a window, the web page, the DOSBox harness): the display card, the time of
// day at power-on, keys at virtual times and the moment to stop. A front end fills one in and has
// the machine powered on from it; it writes none of the machine's options itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/keys/key_script.h"
#include "pc/virtual/machine_types.h"
#include "pc/virtual/virtual_pc.h"

struct RunSetup {
  Adapter adapter = Adapter::Vga;
  std::optional<uint32_t> startCentiseconds;  // empty: the host's local time
  std::vector<ScriptedKey> keys;
  std::optional<uint64_t> untilUs;  // the machine stops itself at the first sync from then on
  // The run ends by itself from then on (a live run's --for, a door caller's time left): the program
  // leaves as after a key, with the wipe and the credits. See LeaveKeys.
  std::optional<uint64_t> leaveAtUs;
};

// The keys that make the program leave at atUs: two that are not `i`, since on the info screen a
// key only closes it and brings the title back, and the status cycle then needs one more. In the
// status cycle the second stays in the keyboard's buffer, never read.
std::vector<ScriptedKey> LeaveKeys(uint64_t atUs);

// The earlier of two moments, either of them perhaps not set.
std::optional<uint64_t> EarlierOf(std::optional<uint64_t> a, std::optional<uint64_t> b);

// Who reads the run's timeline of events afterwards: the capture tool's recorders and tests keep
// it; a live run, which may last for days, keeps none.
enum class RunHistory { Kept, NotKept };

MachineOptions MachineOptionsFor(const RunSetup& setup, RunHistory history);

// The virtual PC for the run: powered on with the setup's options, the script's keys scheduled.
std::unique_ptr<VirtualPc> PowerOn(const RunSetup& setup, RunHistory history);
