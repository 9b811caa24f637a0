// Every byte of a buffer written to a descriptor: written again after a signal or a partial write,
// and where the descriptor does not block (a terminal or a pipe left so by whoever shares it), after
// a wait for room. Only write and poll are called: a signal handler may use it.
#pragma once

#include <cstddef>

// False when the descriptor refused: error (if given) is then the system's reason, or EIO for a
// descriptor that took nothing.
bool WriteAll(int descriptor, const void* bytes, size_t size, int* error = nullptr);
