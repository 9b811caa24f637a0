// SDL2, loaded with dlopen on first need, once for the whole process: a run in the terminal with no
// sound device never maps it and the fifty libraries it brings. The window and the speaker's sound
// take their functions from the one table here; each starts and ends only its own subsystem, so
// either can close while the other goes on.
#pragma once

#include <SDL.h>

// From SDL_syswm.h, which brings the X11 headers and their macros along: only the files that read
// the window's system information include it.
struct SDL_SysWMinfo;
extern "C" DECLSPEC SDL_bool SDLCALL SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info);

#include <string>

#define QUORVALE_SDL_FUNCTIONS(F)                          \
  F(getError, SDL_GetError)                                \
  F(setHint, SDL_SetHint)                                  \
  F(initSubSystem, SDL_InitSubSystem)                      \
  F(quitSubSystem, SDL_QuitSubSystem)                      \
  F(getCurrentVideoDriver, SDL_GetCurrentVideoDriver)      \
  F(createThread, SDL_CreateThread)                        \
  F(waitThread, SDL_WaitThread)                            \
  F(openAudioDevice, SDL_OpenAudioDevice)                  \
  F(pauseAudioDevice, SDL_PauseAudioDevice)                \
  F(closeAudioDevice, SDL_CloseAudioDevice)                \
  F(createWindow, SDL_CreateWindow)                        \
  F(destroyWindow, SDL_DestroyWindow)                      \
  F(setWindowTitle, SDL_SetWindowTitle)                    \
  F(setWindowMinimumSize, SDL_SetWindowMinimumSize)        \
  F(setWindowFullscreen, SDL_SetWindowFullscreen)          \
  F(getWindowFlags, SDL_GetWindowFlags)                    \
  F(getWindowSurface, SDL_GetWindowSurface)                \
  F(updateWindowSurface, SDL_UpdateWindowSurface)          \
  F(updateWindowSurfaceRects, SDL_UpdateWindowSurfaceRects) \
  F(getDisplayUsableBounds, SDL_GetDisplayUsableBounds)    \
  F(pollEvent, SDL_PollEvent)                              \
  F(pumpEvents, SDL_PumpEvents)                            \
  F(hasEvents, SDL_HasEvents)                              \
  F(waitEventTimeout, SDL_WaitEventTimeout)                \
  F(startTextInput, SDL_StartTextInput)                    \
  F(getWindowWMInfo, SDL_GetWindowWMInfo)

struct SdlLibrary {
#define QUORVALE_SDL_MEMBER(member, function) decltype(&::function) member = nullptr;
  QUORVALE_SDL_FUNCTIONS(QUORVALE_SDL_MEMBER)
#undef QUORVALE_SDL_MEMBER
};

// The library's functions, or nothing with error saying why (no SDL2, or one without a function
// used here). Safe to call from any thread; the first call loads it.
const SdlLibrary* LoadSdl(std::string& error);
// Whether SDL2 is loaded already (for the window): then its sound costs nothing more.
bool SdlLoaded();
