// quorvale: the advertisement, live in the terminal it is started from.
#include "app/advertisement.h"
#include "host/launcher/launcher_main.h"

int main(int argc, char** argv) { return LauncherMain(argc, argv, ProgramEntry); }
