#include "app/advertisement.h"
#include "console/console.h"
#include "toolkit/toolkit.h"

void ProgramEntry() {
  ConsoleStartUp();
  ToolkitStartUp();  // reads the console's mode, so it comes second
  ShowTitleScreen();
  RunStatusCycle();
  RunExitSequence();
  Terminate(0);
}
