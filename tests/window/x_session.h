// An X server of the tests' own: Xvfb on a free display number, with openbox as its window manager
// where that is installed (going full screen needs one) unless the test wants none, and the looks
// into it the window's tests need, through Xlib: a process's window, its title, size and pixels, a
// close as a window manager sends it; keys through xdotool and layouts through setxkbmap, run on
// that display.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class XSession {
 public:
  static constexpr int ScreenWidth = 1280, ScreenHeight = 1024;

  XSession() = default;
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  enum class Manager { WhereInstalled, Absent };
  // False, with why, where no Xvfb can start: the tests then skip and say so. Manager::Absent: the
  // bare server, on which a window's size is only ever what it asked for.
  bool Start(std::string& why, Manager manager = Manager::WhereInstalled);
  bool HasWindowManager() const { return windowManager_ > 0; }
  std::string DisplayVariable() const { return "DISPLAY=" + name_; }
  pid_t ServerPid() const { return server_; }

  // The window of that process (by the _NET_WM_PID its toolkit sets), or 0 after timeoutMs.
  Window WaitForWindow(pid_t pid, int timeoutMs);
  std::string Title(Window window);
  bool WaitForTitle(Window window, const std::string& part, int timeoutMs);
  struct Size {
    int width = 0, height = 0;
  };
  Size SizeOf(Window window);
  bool WaitForSize(Window window, int width, int height, int timeoutMs);
  // Its pixels as 0xRRGGBB, row by row.
  std::vector<uint32_t> Picture(Window window, Size& size);
  void Focus(Window window);
  void Resize(Window window, int width, int height);
  // The window manager's close: WM_DELETE_WINDOW, as a click on the close button sends it.
  void Close(Window window);

  // xdotool or setxkbmap on this display; false when it failed or is not installed.
  bool Xdotool(const std::vector<std::string>& arguments);
  bool SetLayout(const std::string& layout);

 private:
  bool StartServer(std::string& why);
  bool Run(const std::string& program, const std::vector<std::string>& arguments);

  pid_t server_ = -1, windowManager_ = -1;
  std::string name_;
  ::Display* connection_ = nullptr;
};
