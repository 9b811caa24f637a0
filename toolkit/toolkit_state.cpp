// The toolkit's program-wide values.
#include "pc/machine.h"
#include "toolkit/toolkit.h"

PROGRAM_STATE uint16_t ToolkitSegment = 0xB800;
PROGRAM_STATE uint8_t SnowFlag = 0;
PROGRAM_STATE uint8_t AdapterIsEgaOrVga = 0;
PROGRAM_STATE uint8_t ToolkitLastError = 0;
PROGRAM_STATE uint8_t ToolkitErrorReporting = 1;
PROGRAM_STATE uint16_t ToolkitFreeHeapBytes = 0;
