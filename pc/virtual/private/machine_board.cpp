#include "pc/virtual/private/machine_board.h"

MachineBoard::MachineBoard(const MachineOptions& options, VirtualPc& face)
    : card(options.adapter),
      core(options, card, speaker, face),
      videoBios(core, card, options.startAttribute),
      keyboardBios(core),
      dos(core),
      mouseDriver(core, options.mouseInstalled) {
  core.AttachService(0x10, videoBios);
  core.AttachService(0x16, keyboardBios);
  core.AttachKeyboard(keyboardBios);
  core.AttachService(0x21, dos);
  core.AttachService(0x33, mouseDriver);
}
