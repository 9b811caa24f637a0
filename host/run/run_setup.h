// What every run of the advertisement is set up from, whoever hosts it (the capture tool, the live
// run in a terminal or a window, the web page, the DOSBox harness): the display card, the time of
// day at power-on, keys at virtual times, the moment to stop and, live, the moment to leave. A front end fills one in and has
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
  // The run's own end in a live run (--for, a door caller's time left): from this virtual time on, the
  // advertisement is made to leave as after a key (live/live_host.h), the wipe and the credits, with
  // the program's status.
  std::optional<uint64_t> leaveAtUs;
};

// The earlier of two moments, either of them perhaps not set.
std::optional<uint64_t> EarlierOf(std::optional<uint64_t> a, std::optional<uint64_t> b);

// Who reads the run's timeline of events afterwards: the capture tool's recorders and tests keep
// it; a live run, which may last for days, keeps none.
enum class RunHistory { Kept, NotKept };

MachineOptions MachineOptionsFor(const RunSetup& setup, RunHistory history);

// The virtual PC for the run: powered on with the setup's options, the script's keys scheduled.
std::unique_ptr<VirtualPc> PowerOn(const RunSetup& setup, RunHistory history);
