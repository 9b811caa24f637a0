// Where `quorvale` shows the run: in a window where a display is there, else in the terminal it
// was started from; --window and --terminal choose.
#pragma once

enum class Screen { Chosen, Window, Terminal };  // Chosen: by whether a display is there

// Whether to try a window, given the choice and the environment's DISPLAY and WAYLAND_DISPLAY
// (null pointers: not set).
bool TriesWindow(Screen screen, const char* x11Display, const char* waylandDisplay);
