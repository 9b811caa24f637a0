// The virtual PC as built: its display card and speaker channel, the core that runs the program on
// them, and the services at their vectors (the video BIOS at 10h, the keyboard BIOS at 16h and 09h,
// DOS at 21h, the mouse driver at 33h). Power-on is their construction, in that order.
#pragma once

#include "pc/virtual/private/inside_only.h"

#include "pc/virtual/machine_types.h"
#include "pc/virtual/private/display_card.h"
#include "pc/virtual/private/dos_services.h"
#include "pc/virtual/private/keyboard_bios.h"
#include "pc/virtual/private/machine_core.h"
#include "pc/virtual/private/mouse_driver.h"
#include "pc/virtual/private/speaker.h"
#include "pc/virtual/private/video_bios.h"

class VirtualPc;

struct MachineBoard {
  MachineBoard(const MachineOptions& options, VirtualPc& face);
  MachineBoard(const MachineBoard&) = delete;
  MachineBoard& operator=(const MachineBoard&) = delete;

  DisplayCard card;
  SpeakerChannel speaker;
  MachineCore core;
  VideoBios videoBios;
  KeyboardBios keyboardBios;
  DosServices dos;
  MouseDriver mouseDriver;
};
