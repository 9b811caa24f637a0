// The console's program-wide values.
#include "console/console.h"
#include "console/console_internal.h"

PROGRAM_STATE uint8_t CurrentAttribute = 0x07;
PROGRAM_STATE uint8_t StartUpAttribute = 0x07;
PROGRAM_STATE uint16_t CurrentMode = 3;
PROGRAM_STATE TextWindowBounds TextWindow = {1, 1, 80, 25};
PROGRAM_STATE uint8_t ScreenColumns = 80;
PROGRAM_STATE uint8_t ScreenRows = 25;
PROGRAM_STATE uint16_t LoopsPerMs = 1;
PROGRAM_STATE uint32_t RandomSeed = 0;
PROGRAM_STATE uint16_t ConsoleSegment = 0xB800;
PROGRAM_STATE uint8_t PendingScanCode = 0;
PROGRAM_STATE uint8_t BreakPressed = 0;
PROGRAM_STATE FarPointer SavedBreakVector = {0, 0};
PROGRAM_STATE FarPointer SavedCtrlCVector = {0, 0};
PROGRAM_STATE uint8_t VectorsTaken = 0;
