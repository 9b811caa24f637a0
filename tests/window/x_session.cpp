#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "tests/support/installed_program.h"

namespace {

const int StartTimeoutMs = 10000;
const int ToolTimeoutMs = 20000;

void PauseMs(int ms) {
  timespec pause{ms / 1000, long(ms % 1000) * 1000000};
  nanosleep(&pause, nullptr);
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  for (int waited = 0;; waited += 20) {
    if (done()) return true;
    if (waited >= timeoutMs) return false;
    PauseMs(20);
  }
}

// Ends a process the session started and waits for it, with a limit.
void End(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 20) {
    if (waited >= 3000) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    PauseMs(20);
  }
  pid = -1;
}

// Xlib's complaint about a window that went away meanwhile is no failure of the test's.
int IgnoreErrors(::Display*, XErrorEvent*) { return 0; }

}  // namespace

XSession::~XSession() {
  if (connection_) XCloseDisplay(connection_);
  End(windowManager_);
  End(server_);
}

// Xvfb on a free display number, its number once it takes connections.
bool XSession::StartServer(std::string& why) {
  int ready[2];
  if (pipe(ready) != 0) {
    why = "no pipe for Xvfb";
    return false;
  }
  std::string screen = std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24";
  server_ = fork();
  if (server_ == 0) {
    close(ready[0]);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    setsid();
    std::string fd = std::to_string(ready[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  // Xvfb writes its display number once it takes connections.
  std::string number;
  pollfd wait{ready[0], POLLIN, 0};
  while (poll(&wait, 1, StartTimeoutMs) > 0) {
    char c;
    if (read(ready[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(ready[0]);
  if (number.empty()) {
    why = "Xvfb did not start within " + std::to_string(StartTimeoutMs / 1000) + " s";
    End(server_);
    return false;
  }
  name_ = ":" + number;
  return true;
}

bool XSession::Start(std::string& why, Manager manager) {
  if (!Installed("Xvfb")) {
    why = "Xvfb is not installed (Debian's package xvfb)";
    return false;
  }
  // Two servers starting at once can both go for the same number, and the loser ends ("server
  // already running"): then another try.
  bool started = false;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) usleep(500000);
    started = StartServer(why);
  }
  if (!started) return false;
  XSetErrorHandler(IgnoreErrors);
  connection_ = XOpenDisplay(name_.c_str());
  if (!connection_) {
    why = "Xvfb started on " + name_ + " but takes no connection";
    End(server_);
    return false;
  }
  if (manager == Manager::WhereInstalled && Installed("openbox")) {
    windowManager_ = fork();
    if (windowManager_ == 0) {
      int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
      setenv("DISPLAY", name_.c_str(), 1);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Ready once it has claimed the screen's window-manager selection.
    Atom selection = XInternAtom(connection_, "WM_S0", False);
    if (!WaitUntil([&] { return XGetSelectionOwner(connection_, selection) != None; }, StartTimeoutMs))
      End(windowManager_);
  }
  return true;
}

Window XSession::WaitForWindow(pid_t pid, int timeoutMs) {
  Atom pidAtom = XInternAtom(connection_, "_NET_WM_PID", False);
  Window found = 0;
  std::function<void(Window)> search = [&](Window parent) {
    Window root, up, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(connection_, parent, &root, &up, &children, &count)) return;
    for (unsigned i = 0; i < count && !found; ++i) {
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* value = nullptr;
      if (XGetWindowProperty(connection_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                             &after, &value) == Success &&
          value) {
        if (items == 1 && pid_t(*reinterpret_cast<unsigned long*>(value)) == pid) found = children[i];
        XFree(value);
      }
      if (!found) search(children[i]);
    }
    if (children) XFree(children);
  };
  auto viewable = [&] {
    XWindowAttributes attributes;
    return XGetWindowAttributes(connection_, found, &attributes) && attributes.map_state == IsViewable;
  };
  WaitUntil([&] {
    found = 0;
    search(DefaultRootWindow(connection_));
    return found != 0 && viewable();
  }, timeoutMs);
  return found != 0 && viewable() ? found : 0;
}

std::string XSession::Title(Window window) {
  Atom utf8 = XInternAtom(connection_, "UTF8_STRING", False);
  Atom name = XInternAtom(connection_, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* value = nullptr;
  std::string title;
  if (XGetWindowProperty(connection_, window, name, 0, 1024, False, utf8, &type, &format, &items, &after, &value) ==
          Success &&
      value) {
    title.assign(reinterpret_cast<char*>(value), items);
    XFree(value);
  }
  return title;
}

bool XSession::WaitForTitle(Window window, const std::string& part, int timeoutMs) {
  return WaitUntil([&] { return Title(window).find(part) != std::string::npos; }, timeoutMs);
}

XSession::Size XSession::SizeOf(Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(connection_, window, &attributes)) return Size{};
  return Size{attributes.width, attributes.height};
}

bool XSession::WaitForSize(Window window, int width, int height, int timeoutMs) {
  return WaitUntil([&] {
    Size size = SizeOf(window);
    return size.width == width && size.height == height;
  }, timeoutMs);
}

std::vector<uint32_t> XSession::Picture(Window window, Size& size) {
  std::vector<uint32_t> pixels;
  XSync(connection_, False);
  size = SizeOf(window);
  if (size.width <= 0 || size.height <= 0) return pixels;
  XImage* image = XGetImage(connection_, window, 0, 0, unsigned(size.width), unsigned(size.height), AllPlanes, ZPixmap);
  if (!image) return pixels;
  pixels.resize(size_t(size.width) * size.height);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      uint32_t red = uint32_t((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
      uint32_t green = uint32_t((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
      uint32_t blue = uint32_t((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
      pixels[size_t(y) * size.width + x] = red << 16 | green << 8 | blue;
    }
  XDestroyImage(image);
  return pixels;
}

void XSession::Focus(Window window) {
  XRaiseWindow(connection_, window);
  XSetInputFocus(connection_, window, RevertToParent, CurrentTime);
  XSync(connection_, False);
}

void XSession::Resize(Window window, int width, int height) {
  XResizeWindow(connection_, window, unsigned(width), unsigned(height));
  XSync(connection_, False);
}

void XSession::Close(Window window) {
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(connection_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(connection_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(connection_, window, False, NoEventMask, &event);
  XSync(connection_, False);
}

bool XSession::Run(const std::string& program, const std::vector<std::string>& arguments) {
  if (!Installed(program)) return false;
  pid_t pid = fork();
  if (pid == 0) {
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    setenv("DISPLAY", name_.c_str(), 1);
    std::vector<std::string> all = arguments;
    all.insert(all.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, ToolTimeoutMs);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool XSession::Xdotool(const std::vector<std::string>& arguments) { return Run("xdotool", arguments); }

bool XSession::SetLayout(const std::string& layout) { return Run("setxkbmap", {"-layout", layout}); }
