// The page's integers (page_interface.h) as the machine's values: its choice of card, its key events
// and what it is told of the program's end.
#pragma once

#include "host/web/web_front_end.h"
#include "pc/virtual/machine_types.h"
#include "pc/virtual/program_exit.h"

// An adapter the page does not name is the VGA.
Adapter AdapterOfPage(int pageAdapter);
// kind and modifiers as web_key_event gets them; text is what a key down types.
PageKeyEvent KeyEventOfPage(int kind, int usage, int layoutKey, int modifiers, const char* text);
// The program's exit status, or PageExit::Stopped.
int PageExitStatus(const RunResult& result);
