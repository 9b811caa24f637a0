// The advertisement's entry and its three phases.
#pragma once

// The program's entry: start-up, title screen, status cycle, exit sequence, end with code 0.
void ProgramEntry();

void ShowTitleScreen();   // the title picture, the headline and the status row
void RunStatusCycle();    // flashes the status row until a key other than `i`
void RunExitSequence();   // wipes the screen, restores the text mode and writes the credits

void ShowInfoScreen();    // the info picture in the tall mode until a key, then the title screen again
