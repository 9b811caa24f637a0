// The page hands the machine its local time of day at every power-on (web_power_on), so a run in
// the page never asks for it here: the module has no clock of the day of its own.
#include "host/run/time_of_day.h"

uint32_t LocalCentiseconds() { return 0; }
