// Virtual durations as a person writes them: 250ms, 4s, 1.5s (and 30us).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

std::optional<uint64_t> ParseDurationUs(const std::string& text);
