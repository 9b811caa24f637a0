#include "pc/virtual/program_image.h"

#include <cstring>
#include <vector>

// The linker gathers every value marked PROGRAM_STATE into one section and names its bounds.
extern "C" char __start_quorvale_state[] __attribute__((weak));
extern "C" char __stop_quorvale_state[] __attribute__((weak));

void RestoreProgramImage() {
  if (!__start_quorvale_state || !__stop_quorvale_state) return;
  static const std::vector<char> asLoaded(__start_quorvale_state, __stop_quorvale_state);
  std::memcpy(__start_quorvale_state, asLoaded.data(), asLoaded.size());
}
