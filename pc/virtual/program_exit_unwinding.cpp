#include "pc/virtual/program_exit.h"

namespace {

struct ProgramLeft {
  RunResult how;
};

}  // namespace

RunResult RunUntilProgramLeaves(void (*body)(void*), void* context) {
  try {
    body(context);
  } catch (const ProgramLeft& left) {
    return left.how;
  }
  return RunResult{};  // body breaks its promise; taken as a stop
}

void LeaveProgram(RunResult how) { throw ProgramLeft{how}; }
