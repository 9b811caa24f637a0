// The host's local time of day, for a run started without a fixed one.
#include <time.h>

#include "host/run/time_of_day.h"

uint32_t LocalCentiseconds() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  return uint32_t(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 + now.tv_nsec / 10000000);
}
