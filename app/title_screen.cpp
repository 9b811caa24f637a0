#include "app/advertisement.h"

void ShowTitleScreen() {}
