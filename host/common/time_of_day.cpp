#include "host/common/time_of_day.h"

#include <time.h>

#include <cstdio>

std::optional<uint32_t> ParseTimeOfDay(const std::string& text) {
  unsigned hours, minutes, seconds, hundredths;
  char tail;
  if (std::sscanf(text.c_str(), "%2u:%2u:%2u.%2u%c", &hours, &minutes, &seconds, &hundredths, &tail) != 4)
    return std::nullopt;
  if (text.size() != 11 || hours > 23 || minutes > 59 || seconds > 59 || hundredths > 99) return std::nullopt;
  return uint32_t(((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths);
}

uint32_t LocalCentiseconds() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  return uint32_t(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 + now.tv_nsec / 10000000);
}
