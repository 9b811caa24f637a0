// What `quorvale` does with its command line and environment, for any program it plays: the
// advertisement, or the stand-in programs that test the front ends.
#pragma once

int LauncherMain(int argc, char** argv, void (*programEntry)());
