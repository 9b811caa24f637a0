// The video BIOS calls the advertisement makes itself.
#pragma once

void SelectDisplayPage();  // page 0 shown
void LoadScreenFont();     // the program's own 8x16 set into character-generator block 0
void ResetVideoMode();     // mode 3: 80x25 colour text, the standard character set
