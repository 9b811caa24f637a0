// The floor of the window's memory: a bare SDL2 window of the given size showing one texture of
// the picture's size (SDL's software renderer, as the window draws without a 3D library), for a
// few seconds, then gone. SDL2 is loaded as quorvale loads it, with dlopen, and nothing else is.
// Usage: bench_bare_sdl_window WIDTH HEIGHT [SECONDS]
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

template <typename Function>
Function Find(void* library, const char* name) {
  Function function = reinterpret_cast<Function>(dlsym(library, name));
  if (!function) {
    std::fprintf(stderr, "bench_bare_sdl_window: SDL2 has no %s\n", name);
    std::exit(1);
  }
  return function;
}

#define FIND(name) auto name##_ = Find<decltype(&name)>(library, #name)

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_bare_sdl_window WIDTH HEIGHT [SECONDS]\n");
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  const int seconds = argc > 3 ? std::atoi(argv[3]) : 3;
  void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "bench_bare_sdl_window: %s\n", dlerror());
    return 1;
  }
  FIND(SDL_SetHint);
  FIND(SDL_InitSubSystem);
  FIND(SDL_CreateWindow);
  FIND(SDL_CreateRenderer);
  FIND(SDL_CreateTexture);
  FIND(SDL_UpdateTexture);
  FIND(SDL_RenderCopy);
  FIND(SDL_RenderPresent);
  FIND(SDL_WaitEventTimeout);
  FIND(SDL_GetTicks);
  FIND(SDL_GetError);
  FIND(SDL_Quit);
  SDL_SetHint_(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem_(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bench_bare_sdl_window: %s\n", SDL_GetError_());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow_("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer_(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture_(renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, 720, 400) : nullptr;
  if (!texture) {
    std::fprintf(stderr, "bench_bare_sdl_window: %s\n", SDL_GetError_());
    return 1;
  }
  std::vector<uint32_t> picture(720 * 400);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = (i / 720 + i % 720) % 2 ? 0xAAAAAA : 0x0000AA;
  SDL_UpdateTexture_(texture, nullptr, picture.data(), 720 * 4);
  SDL_RenderCopy_(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent_(renderer);
  const Uint32 until = SDL_GetTicks_() + Uint32(seconds) * 1000;
  SDL_Event event;
  while (SDL_GetTicks_() < until) {
    if (SDL_WaitEventTimeout_(&event, 100) && event.type == SDL_QUIT) break;
  }
  SDL_Quit_();
  return 0;
}
