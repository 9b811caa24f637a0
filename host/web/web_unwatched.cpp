// The page's own build: nobody watches the front end (the test build links web_test_hooks.cpp).
#include "host/web/web_front_end.h"

void WatchKeysTaken(uint64_t, const std::vector<KeyStroke>&) {}
void WatchFrameShown(uint64_t) {}
