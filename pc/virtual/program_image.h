// The program's own changing values, put back as the loaded image holds them before every run.
#pragma once

void RestoreProgramImage();
