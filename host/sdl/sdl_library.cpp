#include "host/sdl/sdl_library.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace {

const char LibraryName[] = "libSDL2-2.0.so.0";

std::once_flag loading;
SdlLibrary library;
bool loaded = false;
std::string loadError;
std::atomic<bool> loadedOnce{false};

template <typename Function>
bool Find(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (!function) loadError = std::string(LibraryName) + " has no " + name;
  return function != nullptr;
}

// Never closed: SDL's threads and handlers may outlive any one user of it.
void Load() {
  void* handle = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    loadError = reason ? reason : std::string(LibraryName) + " could not be loaded";
    return;
  }
  loaded = true;
#define QUORVALE_SDL_FIND(member, function) loaded = loaded && Find(handle, #function, library.member);
  QUORVALE_SDL_FUNCTIONS(QUORVALE_SDL_FIND)
#undef QUORVALE_SDL_FIND
  loadedOnce = loaded;
}

}  // namespace

const SdlLibrary* LoadSdl(std::string& error) {
  std::call_once(loading, Load);
  if (!loaded) {
    error = loadError;
    return nullptr;
  }
  return &library;
}

bool SdlLoaded() { return loadedOnce; }
