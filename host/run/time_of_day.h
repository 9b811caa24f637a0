// The time of day the virtual PC is switched on at, as the hosts choose it: written HH:MM:SS.hh for
// a repeatable run, or the host's own local time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Hundredths of a second since midnight, from exactly HH:MM:SS.hh; nothing when it is not that.
std::optional<uint32_t> ParseTimeOfDay(const std::string& text);

// The host's local time of day now, in hundredths of a second since midnight.
uint32_t LocalCentiseconds();
