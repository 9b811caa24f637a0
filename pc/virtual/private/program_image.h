// The program's own changing values: put back as the loaded image holds them before every run, and
// looked at by the machine to tell whether a pass of the program changed anything.
#pragma once

#include "pc/virtual/private/inside_only.h"

#include <vector>

void RestoreProgramImage();

bool ProgramStateIs(const std::vector<char>& values);
void CopyProgramState(std::vector<char>& into);
