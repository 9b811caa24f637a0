// Where quorvale shows the run and what it says when a window cannot be had: the choice by the
// options and the environment, the window's first size, and runs with no display to open one on.
#include <gtest/gtest.h>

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
      {"no display and no terminal", {}, {"-DISPLAY", "-WAYLAND_DISPLAY"}, "quorvale: needs a terminal", 1},
      {"the terminal chosen, with a display named", {"--terminal"}, {"DISPLAY=:9873"}, "quorvale: needs a terminal", 1},
      {"no display to be had: the terminal, which is not there either", {}, {"DISPLAY=:9873", "-WAYLAND_DISPLAY"},
       "quorvale: needs a terminal", 1},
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

TEST(WindowChoice, HelpSaysHowToChoose) {
  ChildProcess run(QUORVALE_PROGRAM, {"--help"}, {});
  ASSERT_TRUE(run.WaitForExit(20000));
  for (const char* part : {"--window", "--terminal", "Alt+Enter", "F11", "exit status 1", "closing the window", "exit status 0"})
    EXPECT_NE(run.Output().find(part), std::string::npos) << part << " in\n" << run.Output();
}

}  // namespace
