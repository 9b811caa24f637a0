#include "host/run/run_setup.h"

#include <algorithm>

#include "host/run/time_of_day.h"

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
  for (const ScriptedKey& key : setup.keys) machine->ScheduleKey(key.atUs, key.key);
  return machine;
}
