#include "app/advertisement.h"

void RunStatusCycle() {}
