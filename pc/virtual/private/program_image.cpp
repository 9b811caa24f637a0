#include "pc/virtual/private/program_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/machine.h"

// The linker gathers every value marked PROGRAM_STATE into one section and names its bounds.
extern "C" char __start_quorvale_state[] __attribute__((weak));
extern "C" char __stop_quorvale_state[] __attribute__((weak));

// One value of the machine's own in that section, so that it is there whatever the program keeps,
// and a way to see that the bounds the linker gave really hold it.
PROGRAM_STATE __attribute__((used)) static char stateSectionMark = 1;

namespace {

void CheckBounds() {
  bool bounded = __start_quorvale_state && __stop_quorvale_state && __start_quorvale_state <= &stateSectionMark &&
                 &stateSectionMark < __stop_quorvale_state;
  if (!bounded) {
    // Without the bounds, every run after the first would start with the last run's values.
    std::fprintf(stderr, "virtual PC: the program's state section quorvale_state is missing from this binary\n");
    std::abort();
  }
}

// The program's values as the binary was loaded, taken before main, so before anything can have
// written one of them (a run, or a host that set one up).
std::vector<char>& ImageAsLoaded() {
  static std::vector<char> image;
  return image;
}

__attribute__((constructor)) void TakeImageAsLoaded() {
  if (__start_quorvale_state && __stop_quorvale_state) ImageAsLoaded().assign(__start_quorvale_state, __stop_quorvale_state);
}

}  // namespace

void RestoreProgramImage() {
  CheckBounds();
  const std::vector<char>& asLoaded = ImageAsLoaded();
  std::memcpy(__start_quorvale_state, asLoaded.data(), asLoaded.size());
}

bool ProgramStateIs(const std::vector<char>& values) {
  size_t size = size_t(__stop_quorvale_state - __start_quorvale_state);
  return values.size() == size && std::memcmp(values.data(), __start_quorvale_state, size) == 0;
}

void CopyProgramState(std::vector<char>& into) { into.assign(__start_quorvale_state, __stop_quorvale_state); }
