// Preloaded into DOSBox for the harness's runs: SDL's clock as a count that moves a millisecond each
// time it is read and by what SDL_Delay asks for, and SDL_Delay returning at once. DOSBox emulates
// whenever its clock has moved on, so it runs as fast as the host can emulate, each of its
// milliseconds still the fixed number of cycles: the same run as in real time, sooner. (A clock that
// only SDL_Delay moved would stop DOSBox's start-up picture, which waits on the clock without
// sleeping.)
#include <atomic>
#include <cstdint>

namespace {
std::atomic<uint32_t> nowMs{0};
}

extern "C" uint32_t SDL_GetTicks() { return nowMs.fetch_add(1); }

extern "C" void SDL_Delay(uint32_t ms) { nowMs.fetch_add(ms == 0 ? 1 : ms); }
