#include "host/run/run_setup.h"

#include <algorithm>

#include "host/keys/key_names.h"
#include "host/run/time_of_day.h"

std::vector<ScriptedKey> LeaveKeys(uint64_t atUs) {
  KeyStroke leave{PrintableKey('x')};
  return {{atUs, leave, "x"}, {atUs, leave, "x"}};
}

std::optional<uint64_t> EarlierOf(std::optional<uint64_t> a, std::optional<uint64_t> b) {
  if (a && b) return std::min(*a, *b);
  return a ? a : b;
}

MachineOptions MachineOptionsFor(const RunSetup& setup, RunHistory history) {
  MachineOptions options;
  options.adapter = setup.adapter;
  options.startCentiseconds = setup.startCentiseconds.value_or(LocalCentiseconds());
  options.stopAtUs = setup.untilUs;
  options.recordTimeline = history == RunHistory::Kept;
  return options;
}

std::unique_ptr<VirtualPc> PowerOn(const RunSetup& setup, RunHistory history) {
  auto machine = std::make_unique<VirtualPc>(MachineOptionsFor(setup, history));
  std::vector<ScriptedKey> keys = setup.keys;
  if (setup.leaveAtUs) {
    std::vector<ScriptedKey> leave = LeaveKeys(*setup.leaveAtUs);
    keys.insert(keys.end(), leave.begin(), leave.end());
    // The machine takes its keys in time order; at the same moment the script's come first.
    std::stable_sort(keys.begin(), keys.end(), [](const ScriptedKey& a, const ScriptedKey& b) { return a.atUs < b.atUs; });
  }
  for (const ScriptedKey& key : keys) machine->ScheduleKey(key.atUs, key.key);
  return machine;
}
