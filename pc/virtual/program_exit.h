// How a run leaves the program's code from deep inside a call through the boundary: at the
// program's end (DOS's terminate, or a return from its entry) or when the host stops the machine.
// On Linux the C++ stack unwinds (program_exit_unwinding.cpp). A browser build has no C++
// exceptions; there the program's suspended stack is let go instead (host/web/program_exit_web.cpp).
#pragma once

#include <cstdint>

struct RunResult {
  bool ended = false;  // the program ended itself; otherwise the host stopped the machine
  uint8_t exitCode = 0;
};

// Calls body(context), which leaves only through LeaveProgram, and returns how it left.
RunResult RunUntilProgramLeaves(void (*body)(void*), void* context);

[[noreturn]] void LeaveProgram(RunResult how);
