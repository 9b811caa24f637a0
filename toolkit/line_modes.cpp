#include "console/console.h"
#include "toolkit/toolkit.h"

void SetTallMode() {
  if (!AdapterIsEgaOrVga) {
    ToolkitLastError = ToolkitErrorNoTallMode;
    return;
  }
  SetTextMode((uint16_t)(LowByte(CurrentMode) + TallFontFlag));
}

void SetNormalMode() { SetTextMode(LowByte(CurrentMode)); }
