// The program's way out in a browser, which has no C++ exceptions here: the run's result is kept,
// and the page lets the program's stack go instead of winding it back. Nothing after the call runs;
// the page then asks for the result and the last page (web_session.cpp).
#include "host/web/program_exit_web.h"

#include "host/web/web_imports.h"
#include "pc/virtual/program_exit.h"

namespace {
RunResult leftWith;
}

RunResult RunUntilProgramLeaves(void (*body)(void*), void* context) {
  body(context);
  return RunResult{};  // body breaks its promise; taken as a stop
}

void LeaveProgram(RunResult how) {
  leftWith = how;
  PageLeaveRun();
  __builtin_trap();  // the page unwinds from the call above and never comes back
}

RunResult HowTheProgramLeft() { return leftWith; }
