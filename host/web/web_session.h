// How the module's exports are marked, and the machine the page powered on as the test build's
// hooks (web_test_hooks.cpp) reach it.
#pragma once

#define QUORVALE_PAGE_EXPORT(name) extern "C" __attribute__((export_name(#name)))

class VirtualPc;

VirtualPc& PoweredOnMachine();
