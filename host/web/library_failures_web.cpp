// How the C++ library's failures end the module: a failed allocation, and the library's own checks
// (a string or vector past its largest size), stop it with a trap. The module has no C++
// exceptions; what the library does instead calls through pointers (operator new its new-handler,
// the checks a formatted message to standard error), and Asyncify takes every call through a
// pointer to be one that may suspend the program, so each function that allocates or checks would
// carry the code to unwind and rewind its stack. None of it ever suspends, and with these none of
// it carries that code.
#include <__verbose_abort>
#include <cstdlib>
#include <new>

void* operator new(std::size_t size) {
  void* memory = std::malloc(size ? size : 1);
  if (!memory) __builtin_trap();
  return memory;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

// libc++'s way to replace its message and abort (its documented hook).
void std::__libcpp_verbose_abort(const char*, ...) { __builtin_trap(); }
