#include "app/advertisement.h"

void RunExitSequence() {}
