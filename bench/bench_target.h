// A figure against its target, as every benchmark prints it: " (target <= 50 ms)", and when the
// figure misses, " (target <= 50 ms: MISSED)", so that a miss is seen at a glance and by grep.
#pragma once

#include <string>

inline std::string AgainstTarget(bool met, const std::string& target) {
  return " (target " + target + (met ? ")" : ": MISSED)");
}
