// Where quorvale shows the run and what it says when a window cannot be had: the choice by the
// options and the environment, the window's first size, and runs with no display to open one on or
// one that never answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "tests/support/child_process.h"
#include "host/launcher/launcher_options.h"
#include "host/launcher/screen_choice.h"
#include "host/window/picture_window.h"

namespace {

TEST(WindowChoice, AWindowWhereADisplayIsNamedUnlessOneIsChosen) {
  struct Case {
    std::vector<std::string> arguments;
    const char *x11, *wayland;
    bool window;
  };
  const Case cases[] = {
      {{}, ":0", nullptr, true},
      {{}, nullptr, "wayland-0", true},
      {{}, nullptr, nullptr, false},
      {{}, "", "", false},
      {{"--terminal"}, ":0", "wayland-0", false},
      {{"--window"}, nullptr, nullptr, true},
      {{"--window", "--terminal"}, ":0", nullptr, false},  // the last one given
      {{"--terminal", "--window"}, nullptr, nullptr, true},
      // Every form of --graphics draws in a terminal: with it, the terminal, display or not.
      {{"--graphics", "kitty"}, ":0", nullptr, false},
      {{"--graphics=sixel"}, nullptr, "wayland-0", false},
      {{"--graphics", "auto"}, ":0", "wayland-0", false},
      {{"--graphics", "text", "--terminal"}, ":0", nullptr, false},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.arguments) name += a + " ";
    name += std::string("DISPLAY=") + (c.x11 ? c.x11 : "(unset)") + " WAYLAND_DISPLAY=" + (c.wayland ? c.wayland : "(unset)");
    std::string error;
    auto options = ParseLauncherOptions(c.arguments, error);
    ASSERT_TRUE(options) << name << ": " << error;
    EXPECT_EQ(TriesWindow(options->screen, c.x11, c.wayland), c.window) << name;
  }
  // A window and a terminal's way of drawing asked for at once is said, whichever comes first.
  for (const std::vector<std::string>& both : {std::vector<std::string>{"--window", "--graphics", "kitty"},
                                               std::vector<std::string>{"--graphics=text", "--window"}}) {
    std::string error;
    EXPECT_FALSE(ParseLauncherOptions(both, error)) << both[0];
    EXPECT_NE(error.find("--graphics draws in a terminal, and --window"), std::string::npos) << error;
  }
}

TEST(WindowChoice, TheFirstSizeIsAWholeMultipleAt4By3ThatLeavesRoom) {
  struct Case {
    int pictureWidth, pictureHeight, roomWidth, roomHeight;
    WindowSize size;
  };
  const Case cases[] = {
      {720, 400, 1280, 1024, {1067, 800}},   // twice the height
      {720, 400, 1920, 1080, {1067, 800}},
      {720, 400, 2560, 1440, {1600, 1200}},  // three times the height
      {720, 400, 3840, 2160, {2160, 1620}},  // three times the width
      {640, 200, 1920, 1080, {1280, 960}},   // twice CGA's width
      {720, 350, 1280, 800, {933, 700}},
      {720, 400, 640, 480, {533, 400}},
      {720, 400, 400, 300, {360, 270}},      // no whole multiple fits: 4:3 in the room
  };
  for (const Case& c : cases) {
    WindowSize size = FirstWindowSize(c.pictureWidth, c.pictureHeight, c.roomWidth, c.roomHeight);
    EXPECT_EQ(size.width, c.size.width) << c.pictureWidth << "x" << c.pictureHeight << " in " << c.roomWidth;
    EXPECT_EQ(size.height, c.size.height) << c.pictureWidth << "x" << c.pictureHeight << " in " << c.roomWidth;
  }
}

TEST(WindowChoice, WithNoWindowToBeHadItSaysSoInOneLineAndEndsWithOne) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments, environment;
    const char* said;
    int status;
  };
  const Case cases[] = {
      {"a window asked for with no display named", {"--window"}, {"-DISPLAY", "-WAYLAND_DISPLAY"},
       "quorvale: no window can open: no display is named", 1},
      {"a window asked for on a display that is not there", {"--window"},
       {"DISPLAY=:9873", "-WAYLAND_DISPLAY"}, "quorvale: no window can open: ", 1},
      // The display's name quoted: never an escape sequence to the terminal the line is read on.
      {"a display named with control bytes", {"--window"}, {"DISPLAY=:9\x1b[31m\n", "-WAYLAND_DISPLAY"},
       "quorvale: no window can open: DISPLAY=:9\\x1b[31m\\x0a: ", 1},
      {"no display and no terminal", {}, {"-DISPLAY", "-WAYLAND_DISPLAY"}, "quorvale: needs a terminal", 1},
      {"the terminal chosen, with a display named", {"--terminal"}, {"DISPLAY=:9873"}, "quorvale: needs a terminal", 1},
      {"no display to be had: the terminal, which is not there either", {}, {"DISPLAY=:9873", "-WAYLAND_DISPLAY"},
       "quorvale: needs a terminal", 1},
      {"a window and the terminal's drawing asked for", {"--window", "--graphics", "sixel"}, {"DISPLAY=:9873"},
       "quorvale: --graphics draws in a terminal", 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> environment = c.environment;
    environment.push_back("LSAN_OPTIONS=" LSAN_OPTIONS_FOR_TESTS);
    ChildProcess run(QUORVALE_PROGRAM, c.arguments, environment);
    ASSERT_TRUE(run.WaitForExit(20000)) << c.name;
    EXPECT_EQ(ExitStatusOf(run.WaitStatus()), c.status) << c.name << ": " << run.Errors();
    std::string errors = run.Errors();
    EXPECT_EQ(errors.rfind(c.said, 0), 0u) << c.name << ": " << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << c.name << ": " << errors;
    EXPECT_EQ(run.Output(), "") << c.name;
  }
}

// An X server that takes connections and never answers: a client's connection is made (the kernel
// completes it on the listening socket) and its setup sent, and its wait for the server's reply
// never ends. On TCP, display 127.0.0.1:N at port 6000 + N, the first of a range that is free.
class SilentXServer {
 public:
  SilentXServer() {
    for (int number = 190; number < 290 && fd_ < 0; ++number) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(uint16_t(6000 + number));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 16) == 0) {
        fd_ = fd;
        display_ = "127.0.0.1:" + std::to_string(number);
      } else {
        close(fd);
      }
    }
  }
  ~SilentXServer() {
    if (fd_ >= 0) close(fd_);
  }
  const std::string& Display() const { return display_; }

 private:
  int fd_ = -1;
  std::string display_;
};

TEST(WindowChoice, ADisplayThatNeverAnswersIsGivenUpOnInOneLineWithOne) {
  SilentXServer server;
  ASSERT_FALSE(server.Display().empty()) << "no free port for the stand-in X server";
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--window"}, std::vector<std::string>{}}) {
    std::string name = arguments.empty() ? "the window by the display named" : "--window";
    ChildProcess run(QUORVALE_PROGRAM, arguments,
                     {"DISPLAY=" + server.Display(), "WAYLAND_DISPLAY=", "LSAN_OPTIONS=" LSAN_OPTIONS_FOR_TESTS});
    ASSERT_TRUE(run.WaitForExit(30000)) << name << ": still waiting on the display after 30 s";
    std::string errors = run.Errors();
    EXPECT_EQ(ExitStatusOf(run.WaitStatus()), 1) << name << ": " << errors;
    EXPECT_EQ(errors.rfind("quorvale: no window came up within ", 0), 0u) << name << ": " << errors;
    EXPECT_NE(errors.find("DISPLAY=" + server.Display()), std::string::npos) << name << ": " << errors;
    EXPECT_NE(errors.find("SDL was still connecting to the display"), std::string::npos) << name << ": " << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << name << ": " << errors;
  }
}

// A terminal's way of drawing asked for on a desktop: no window is tried. On this display a try
// would end in the start limit's message, 5 s on.
TEST(WindowChoice, GraphicsOnADesktopIsTheTerminals) {
  SilentXServer server;
  ASSERT_FALSE(server.Display().empty()) << "no free port for the stand-in X server";
  for (const char* graphics : {"kitty", "sixel", "auto"}) {
    ChildProcess run(QUORVALE_PROGRAM, {"--graphics", graphics},
                     {"DISPLAY=" + server.Display(), "WAYLAND_DISPLAY=", "LSAN_OPTIONS=" LSAN_OPTIONS_FOR_TESTS});
    ASSERT_TRUE(run.WaitForExit(30000)) << graphics;
    EXPECT_EQ(ExitStatusOf(run.WaitStatus()), 1) << graphics << ": " << run.Errors();
    EXPECT_EQ(run.Errors().rfind("quorvale: needs a terminal", 0), 0u) << graphics << ": " << run.Errors();
  }
}

TEST(WindowChoice, HelpSaysHowToChoose) {
  ChildProcess run(QUORVALE_PROGRAM, {"--help"}, {});
  ASSERT_TRUE(run.WaitForExit(20000));
  for (const char* part : {"--window", "--terminal", "Alt+Enter", "F11", "F12 saves the", "exit status 1",
                           "closing the window", "exit status 0", "--graphics G  plays in this terminal, even where a display"})
    EXPECT_NE(run.Output().find(part), std::string::npos) << part << " in\n" << run.Output();
}

}  // namespace
