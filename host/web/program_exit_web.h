#pragma once

#include "pc/virtual/program_exit.h"

// After the page let the program's stack go: how the run left.
RunResult HowTheProgramLeft();
