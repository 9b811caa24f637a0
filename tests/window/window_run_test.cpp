// quorvale in a window on an X server of the tests' own (Xvfb), as a person runs it: the pictures
// it shows against the capture tool's at the same moments, keys typed with xdotool against the BIOS
// codes the program reads, the window's own keys, the close, and the sound alongside. The virtual
// clock is held fixed where it matters: the machine stops at QUORVALE_UNTIL and the window keeps
// the page of that moment, which is then read back from the server.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/child_process.h"
#include "host/pictures/sharp_scale.h"
#include "png_file.h"
#include "window_pictures.h"
#include "x_session.h"
#include "tests/support/installed_program.h"
#include "tests/support/missing_tool.h"
#include "tests/support/read_file.h"

namespace {

const int WindowTimeoutMs = 15000;
const int EndTimeoutMs = 15000;
const char* const Suppressions = "LSAN_OPTIONS=" LSAN_OPTIONS_FOR_TESTS;

std::string TempPath(const std::string& name) {
  return testing::TempDir() + "window_" + std::to_string(getpid()) + "_" + name;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Where a page leaves the cursor (from 1), and the page's rows.
struct CursorPlace {
  int column = 0, row = 0, rows = 0;
  bool shown = false;
};

// The window's pixels that show that cell, with a pixel more around it that the sharp scale mixes
// with its neighbours'.
struct Box {
  int left, top, right, bottom;  // right and bottom just outside
};

Box CellInWindow(const CursorPlace& cell, XSession::Size size) {
  PictureArea area = FitFourByThree(size.width, size.height);
  return {std::max(area.x + (cell.column - 1) * area.width / 80 - 1, 0),
          std::max(area.y + (cell.row - 1) * area.height / cell.rows - 1, 0),
          std::min(area.x + cell.column * area.width / 80 + 1, size.width),
          std::min(area.y + cell.row * area.height / cell.rows + 1, size.height)};
}

class WindowRun : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!x_.Start(why, manager_)) SKIP_FOR_MISSING_TOOL() << "no X server for the window's tests: " << why;
  }

  bool CanType() { return Installed("xdotool"); }

  std::unique_ptr<ChildProcess> Start(const std::string& program, std::vector<std::string> arguments,
                                      std::vector<std::string> environment) {
    environment.push_back(x_.DisplayVariable());
    environment.push_back("-WAYLAND_DISPLAY");
    environment.push_back(Suppressions);
    arguments.insert(arguments.begin(), "--window");
    return std::make_unique<ChildProcess>(program, arguments, environment);
  }

  // The window of the run, focused for keys.
  Window WindowOf(ChildProcess& run) {
    Window window = x_.WaitForWindow(run.Pid(), WindowTimeoutMs);
    if (window) x_.Focus(window);
    return window;
  }

  // The window for over a second: every picture of it the expected one but for the cursor's cell,
  // and that cell in two looks, lit and dark. Empty when so, else what is wrong.
  std::string OnlyTheCursorBlinks(Window window, const Raster& expected, const CursorPlace& cursor) {
    std::set<std::vector<uint32_t>> looks;
    for (int shot = 0; shot < 25; ++shot) {
      XSession::Size size;
      std::vector<uint32_t> shown = x_.Picture(window, size);
      std::vector<uint32_t> wanted = ExpectedWindow(expected, size.width, size.height);
      Box cell = CellInWindow(cursor, size);
      std::vector<uint32_t> look;
      for (int y = cell.top; y < cell.bottom; ++y)
        for (int x = cell.left; x < cell.right; ++x) {
          size_t at = size_t(y) * size.width + x;
          look.push_back(shown[at]);
          wanted[at] = shown[at];
        }
      std::string difference = PictureDifference(shown, wanted, size.width);
      if (!difference.empty()) return "outside the cursor's cell, " + difference;
      looks.insert(look);
      usleep(50000);
    }
    return looks.size() == 2 ? "" : "the cursor's cell showed " + std::to_string(looks.size()) + " looks, not 2";
  }

  XSession::Manager manager_ = XSession::Manager::WhereInstalled;
  XSession x_;
};

class WindowRunWithoutWindowManager : public WindowRun {
 protected:
  WindowRunWithoutWindowManager() { manager_ = XSession::Manager::Absent; }
};

// The capture tool's picture of the same run at the same moment.
Raster CapturePicture(const std::string& adapter, const std::string& keys, const std::string& moment) {
  std::string path = TempPath("capture_" + adapter + "_" + moment + ".png");
  ChildProcess capture(CAPTURE_TOOL,
                       {"--adapter", adapter, "--time", "21:00:00.00", "--keys", keys, "--png", moment + "=" + path},
                       {});
  EXPECT_TRUE(capture.WaitForExit(EndTimeoutMs));
  std::string error;
  Raster raster = ReadCapturePng(path, error);
  EXPECT_TRUE(error.empty()) << error;
  unlink(path.c_str());
  return raster;
}

// The capture tool's text page of the same run at that moment: where its cursor is.
CursorPlace CaptureCursor(const std::string& adapter, const std::string& keys, const std::string& moment) {
  std::string path = TempPath("capture_" + adapter + "_" + moment + ".txt");
  ChildProcess capture(CAPTURE_TOOL,
                       {"--adapter", adapter, "--time", "21:00:00.00", "--keys", keys, "--text", moment + "=" + path},
                       {});
  EXPECT_TRUE(capture.WaitForExit(EndTimeoutMs));
  std::vector<std::string> lines = Lines(ReadFile(path));
  unlink(path.c_str());
  CursorPlace place;
  char shown[16] = "";
  // The page's first line: mode=3 rows=25 cursor=80,25 shown font=rom8x16
  if (!lines.empty())
    std::sscanf(lines[0].c_str(), "mode=%*d rows=%d cursor=%d,%d %15s", &place.rows, &place.column, &place.row, shown);
  place.shown = std::string(shown) == "shown";
  return place;
}

TEST_F(WindowRun, ShowsWhatTheCaptureToolDrawsAtTheSameMoment) {
  struct Moment {
    const char* name;
    const char* adapter;
    const char* keys;
    const char* at;  // the machine stops here; the window keeps this page
  };
  const Moment moments[] = {
      {"the reveal half way, in the program's own character set", "vga", "5s x", "2s"},
      {"the title with the status row", "vga", "5s x", "4.5s"},
      {"the info screen in 50 rows of the ROM 8x8 set", "vga", "5s i 7s x 13s x", "6s"},
      {"EGA's 43 rows", "ega", "5s i 7s x 13s x", "6s"},
      {"CGA's 640x200", "cga", "5s x", "4.5s"},
      {"MDA's monochrome look", "mda", "5s x", "4.5s"},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.name);
    Raster expected = CapturePicture(m.adapter, m.keys, m.at);
    auto run = Start(QUORVALE_PROGRAM, {"--mute", "--adapter", m.adapter},
                     {"QUORVALE_TIME=21:00:00.00", std::string("QUORVALE_KEYS=") + m.keys,
                      std::string("QUORVALE_UNTIL=") + m.at});
    Window window = WindowOf(*run);
    ASSERT_NE(window, 0u) << run->Errors();
    ASSERT_TRUE(x_.WaitForTitle(window, "ended", 30000)) << x_.Title(window);
    XSession::Size size;
    std::vector<uint32_t> shown = x_.Picture(window, size);
    EXPECT_EQ(PictureDifference(shown, ExpectedWindow(expected, size.width, size.height), size.width), "")
        << size.width << "x" << size.height;

    if (std::string(m.adapter) == "vga" && std::string(m.at) == "4.5s") {
      // Another shape: the picture stays 4:3, centred between black bars.
      for (XSession::Size other : {XSession::Size{900, 500}, XSession::Size{500, 700}}) {
        x_.Resize(window, other.width, other.height);
        ASSERT_TRUE(x_.WaitForSize(window, other.width, other.height, 5000));
        std::string difference;
        for (int tries = 0; tries < 100; ++tries) {  // until the window has drawn itself anew
          shown = x_.Picture(window, size);
          difference = PictureDifference(shown, ExpectedWindow(expected, size.width, size.height), size.width);
          if (difference.empty()) break;
          usleep(50000);
        }
        EXPECT_EQ(difference, "") << other.width << "x" << other.height;
      }
    }
    x_.Close(window);
    ASSERT_TRUE(run->WaitForExit(EndTimeoutMs));
    EXPECT_EQ(ExitStatusOf(run->WaitStatus()), 124) << "stopped at QUORVALE_UNTIL: " << run->Errors();
  }
}

// Keys typed on a US and a German layout, and the BIOS words the program reads for them.
TEST_F(WindowRun, KeysTypedArriveAsTheBiosCodesOfAPcKeyboard) {
  struct Typed {
    const char* layout;
    const char* keys;  // a key as xdotool names it, or xdotool's own commands
    const char* word;
  };
  const Typed typed[] = {
      {"us", "a", "1E61"},          {"us", "shift+a", "1E41"},     {"us", "ctrl+a", "1E01"},
      {"us", "alt+a", "1E00"},      {"us", "1", "0231"},           {"us", "alt+1", "7800"},
      {"us", "exclam", "0221"},     {"us", "bracketleft", "1A5B"}, {"us", "space", "3920"},
      {"us", "Return", "1C0D"},     {"us", "ctrl+Return", "1C0A"}, {"us", "Escape", "011B"},
      {"us", "BackSpace", "0E08"},  {"us", "Tab", "0F09"},         {"us", "shift+Tab", "0F00"},
      {"us", "Up", "4800"},         {"us", "Down", "5000"},        {"us", "ctrl+Left", "7300"},
      {"us", "alt+Right", "9D00"},  {"us", "Home", "4700"},        {"us", "End", "4F00"},
      {"us", "Prior", "4900"},      {"us", "Next", "5100"},        {"us", "Insert", "5200"},
      {"us", "Delete", "5300"},     {"us", "F1", "3B00"},          {"us", "shift+F1", "5400"},
      {"us", "ctrl+F1", "5E00"},    {"us", "alt+F1", "6800"},      {"us", "F10", "4400"},
      {"us", "ctrl+F12", "8A00"},   {"us", "shift+F12", "8800"},   {"us", "ctrl+F11", "8900"},
      {"us", "alt+F11", "8B00"},    {"us", "ctrl+c", "2E03"},      {"us", "keydown alt key KP_1 key KP_3 key KP_0 keyup alt", "0082"},
      {"de", "adiaeresis", "0084"}, {"de", "shift+7", "352F"},     {"de", "ISO_Level3_Shift+q", "0340"},
      {"de", "y", "1579"},          {"de", "alt+q", "1000"},
  };
  if (!CanType()) SKIP_FOR_MISSING_TOOL() << "no xdotool to type with (Debian's package xdotool)";
  std::string log = TempPath("keys.log");
  unlink(log.c_str());
  auto run = Start(PROGRAM_FOR_TESTS, {"--mute"}, {"QUORVALE_TEST_PROGRAM=keys", "QUORVALE_TEST_KEY_LOG=" + log});
  Window window = WindowOf(*run);
  ASSERT_NE(window, 0u) << run->Errors();
  std::string layout;
  for (const Typed& t : typed) {
    if (t.layout != layout) {
      layout = t.layout;
      if (!x_.SetLayout(layout)) SKIP_FOR_MISSING_TOOL() << "setxkbmap could not set the " << layout << " layout (x11-xkb-utils)";
    }
    std::vector<std::string> arguments;
    std::istringstream words(std::string(t.keys).find(' ') == std::string::npos ? std::string("key ") + t.keys : t.keys);
    for (std::string word; words >> word;) arguments.push_back(word);
    ASSERT_TRUE(x_.Xdotool(arguments)) << "xdotool (Debian's package xdotool) could not type " << t.keys;
  }
  const size_t count = std::size(typed);
  for (int tries = 0; tries < 200 && Lines(ReadFile(log)).size() < count; ++tries) usleep(50000);
  std::vector<std::string> words = Lines(ReadFile(log));
  ASSERT_EQ(words.size(), count) << ReadFile(log);
  for (size_t i = 0; i < count; ++i)
    EXPECT_EQ(words[i], typed[i].word) << typed[i].layout << " " << typed[i].keys;

  // Ctrl+Break is the break: the program ends with 255, its page stays until the window is closed.
  x_.SetLayout("us");
  ASSERT_TRUE(x_.Xdotool({"key", "ctrl+Pause"}));
  ASSERT_TRUE(x_.WaitForTitle(window, "ended", EndTimeoutMs));
  x_.Close(window);
  ASSERT_TRUE(run->WaitForExit(EndTimeoutMs));
  EXPECT_EQ(ExitStatusOf(run->WaitStatus()), 255) << run->Errors();
}

TEST_F(WindowRun, AltEnterAndF11GoFullScreenAndBackAndReachNothing) {
  if (!x_.HasWindowManager()) SKIP_FOR_MISSING_TOOL() << "no window manager to go full screen (Debian's package openbox)";
  if (!CanType()) SKIP_FOR_MISSING_TOOL() << "no xdotool to type with (Debian's package xdotool)";
  std::string log = TempPath("full_screen_keys.log");
  unlink(log.c_str());
  auto run = Start(PROGRAM_FOR_TESTS, {"--mute"}, {"QUORVALE_TEST_PROGRAM=keys", "QUORVALE_TEST_KEY_LOG=" + log});
  Window window = WindowOf(*run);
  ASSERT_NE(window, 0u) << run->Errors();
  XSession::Size windowed = x_.SizeOf(window);
  for (const char* key : {"alt+Return", "F11"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(x_.Xdotool({"key", key}));
    EXPECT_TRUE(x_.WaitForSize(window, XSession::ScreenWidth, XSession::ScreenHeight, 5000))
        << x_.SizeOf(window).width << "x" << x_.SizeOf(window).height;
    ASSERT_TRUE(x_.Xdotool({"key", key}));
    EXPECT_TRUE(x_.WaitForSize(window, windowed.width, windowed.height, 5000))
        << x_.SizeOf(window).width << "x" << x_.SizeOf(window).height;
  }
  ASSERT_TRUE(x_.Xdotool({"key", "q"}));
  ASSERT_TRUE(x_.WaitForTitle(window, "ended", EndTimeoutMs));
  EXPECT_EQ(ReadFile(log), "1071\n") << "only the q reached the program";
  ASSERT_TRUE(x_.Xdotool({"key", "space"}));  // any key leaves the last page
  ASSERT_TRUE(run->WaitForExit(EndTimeoutMs));
  EXPECT_EQ(ExitStatusOf(run->WaitStatus()), 0) << run->Errors();
}

// The pictures folder F12 saves in, as user-dirs.dirs names it: the environment for the run, and
// the pictures found there, in the order of their names.
struct PicturesFolderForRun {
  explicit PicturesFolderForRun(const std::string& name) : folder(TempPath(name)), config(TempPath(name + "_config")) {
    mkdir(folder.c_str(), 0700);
    mkdir(config.c_str(), 0700);
    std::ofstream(config + "/user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << folder << "\"\n";
  }
  std::string Environment() const { return "XDG_CONFIG_HOME=" + config; }
  std::vector<std::string> Pictures() const {
    std::vector<std::string> names = Lines(OutputOf("ls " + folder));
    for (std::string& name : names) name = folder + "/" + name;
    return names;
  }
  bool WaitForPictures(size_t count) const {
    for (int tries = 0; tries < 200; ++tries, usleep(50000))
      if (Pictures().size() >= count) return true;
    return false;
  }
  std::string folder, config;
};

// F12 saves the picture of the moment, the rasteriser's own: the capture tool's PNG of the same
// moment, and the window says where. The page stays, as for any of the window's own keys.
TEST_F(WindowRun, F12SavesThePictureTheCaptureToolDrawsOfThatMoment) {
  if (!CanType()) SKIP_FOR_MISSING_TOOL() << "no xdotool to type with (Debian's package xdotool)";
  struct Moment {
    const char* adapter;
    const char* keys;
    const char* at;
  };
  for (const Moment& m : {Moment{"vga", "5s x", "4.5s"}, Moment{"vga", "5s i 7s x 13s x", "6s"}, Moment{"mda", "5s x", "4.5s"}}) {
    SCOPED_TRACE(std::string(m.adapter) + " at " + m.at);
    PicturesFolderForRun pictures(std::string("pictures_") + m.adapter + "_" + m.at);
    Raster expected = CapturePicture(m.adapter, m.keys, m.at);
    auto run = Start(QUORVALE_PROGRAM, {"--mute", "--adapter", m.adapter},
                     {"QUORVALE_TIME=21:00:00.00", std::string("QUORVALE_KEYS=") + m.keys,
                      std::string("QUORVALE_UNTIL=") + m.at, pictures.Environment()});
    Window window = WindowOf(*run);
    ASSERT_NE(window, 0u) << run->Errors();
    ASSERT_TRUE(x_.WaitForTitle(window, "ended", 30000)) << x_.Title(window);
    ASSERT_TRUE(x_.Xdotool({"key", "F12"}));
    ASSERT_TRUE(pictures.WaitForPictures(1)) << "no picture in " << pictures.folder << ": " << run->Errors();
    std::string saved = pictures.Pictures()[0];
    EXPECT_TRUE(x_.WaitForTitle(window, "the picture is saved in " + saved, 5000)) << x_.Title(window);
    std::string error;
    Raster picture = ReadCapturePng(saved, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(picture.width, expected.width);
    EXPECT_EQ(picture.height, expected.height);
    EXPECT_TRUE(picture.indices == expected.indices) << "the saved picture is not the capture tool's";
    EXPECT_FALSE(run->Exited()) << "F12 ended the last page";
    x_.Close(window);
    ASSERT_TRUE(run->WaitForExit(EndTimeoutMs));
    EXPECT_EQ(ExitStatusOf(run->WaitStatus()), 124) << run->Errors();
    EXPECT_NE(run->Errors().find("quorvale: the picture is saved in " + saved + "\n"), std::string::npos) << run->Errors();
  }
}

// While the program runs, F12 is the window's alone: the program reads only the key after it. A
// second picture in the same second takes a name of its own.
TEST_F(WindowRun, F12ReachesNothing) {
  if (!CanType()) SKIP_FOR_MISSING_TOOL() << "no xdotool to type with (Debian's package xdotool)";
  PicturesFolderForRun pictures("pictures_keys");
  std::string log = TempPath("picture_keys.log");
  auto run = Start(PROGRAM_FOR_TESTS, {"--mute"},
                   {"QUORVALE_TEST_PROGRAM=keys", "QUORVALE_TEST_KEY_LOG=" + log, pictures.Environment()});
  Window window = WindowOf(*run);
  ASSERT_NE(window, 0u) << run->Errors();
  ASSERT_TRUE(x_.Xdotool({"key", "F12", "F12"}));
  ASSERT_TRUE(pictures.WaitForPictures(2)) << run->Errors();
  ASSERT_TRUE(x_.Xdotool({"key", "q"}));
  ASSERT_TRUE(x_.WaitForTitle(window, "ended", EndTimeoutMs));
  EXPECT_EQ(ReadFile(log), "1071\n") << "only the q reached the program";
  std::vector<std::string> saved = pictures.Pictures();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_NE(saved[0], saved[1]);
  x_.Close(window);
  ASSERT_TRUE(run->WaitForExit(EndTimeoutMs));
  EXPECT_EQ(ExitStatusOf(run->WaitStatus()), 0) << run->Errors();
}

// The credits page the x leaves, with the cursor shown in its last cell, as the program ended it.
const char CreditsKeys[] = "5s x";

// The program has ended; its last page stays as a PC leaves its screen, the cursor blinking on.
TEST_F(WindowRun, TheLastPageGoesOnBlinking) {
  Raster expected = CapturePicture("vga", CreditsKeys, "exit");
  CursorPlace cursor = CaptureCursor("vga", CreditsKeys, "exit");
  ASSERT_TRUE(cursor.shown) << "the credits page shows no cursor";
  auto run = Start(QUORVALE_PROGRAM, {"--mute"}, {"QUORVALE_TIME=21:00:00.00", std::string("QUORVALE_KEYS=") + CreditsKeys});
  Window window = WindowOf(*run);
  ASSERT_NE(window, 0u) << run->Errors();
  ASSERT_TRUE(x_.WaitForTitle(window, "ended", 30000)) << x_.Title(window);
  EXPECT_EQ(OnlyTheCursorBlinks(window, expected, cursor), "");
  x_.Close(window);
  ASSERT_TRUE(run->WaitForExit(EndTimeoutMs));
  EXPECT_EQ(ExitStatusOf(run->WaitStatus()), 0) << run->Errors();
}

// With a run's own end (--for) the advertisement leaves as after a key, the last page stays a
// moment, and quorvale ends by itself with status 0.
TEST_F(WindowRun, ItsOwnEndEndsTheRunByItself) {
  auto run = Start(QUORVALE_PROGRAM, {"--mute", "--for", "1s"}, {"QUORVALE_TIME=21:00:00.00", "QUORVALE_KEYS="});
  Window window = WindowOf(*run);
  ASSERT_NE(window, 0u) << run->Errors();
  ASSERT_TRUE(x_.WaitForTitle(window, "ended", 30000)) << x_.Title(window);
  ASSERT_TRUE(run->WaitForExit(EndTimeoutMs)) << "still running after its own end";
  EXPECT_EQ(ExitStatusOf(run->WaitStatus()), 0) << run->Errors();
}

// With no window manager nothing makes the window full screen: asked for it, the window keeps its
// size and goes on showing the whole picture in it, every change too.
TEST_F(WindowRunWithoutWindowManager, FullScreenAskedForShowsTheWholePictureInTheWindowItHas) {
  if (!CanType()) SKIP_FOR_MISSING_TOOL() << "no xdotool to type with (Debian's package xdotool)";
  Raster expected = CapturePicture("vga", CreditsKeys, "exit");
  CursorPlace cursor = CaptureCursor("vga", CreditsKeys, "exit");
  auto run = Start(QUORVALE_PROGRAM, {"--mute"}, {"QUORVALE_TIME=21:00:00.00", std::string("QUORVALE_KEYS=") + CreditsKeys});
  Window window = WindowOf(*run);
  ASSERT_NE(window, 0u) << run->Errors();
  XSession::Size windowed = x_.SizeOf(window);
  ASSERT_TRUE(x_.Xdotool({"key", "F11"}));  // in the reveal: all that follows is drawn after it
  ASSERT_TRUE(x_.WaitForTitle(window, "ended", 30000)) << x_.Title(window);
  XSession::Size size = x_.SizeOf(window);
  EXPECT_TRUE(size.width == windowed.width && size.height == windowed.height) << size.width << "x" << size.height;
  EXPECT_EQ(OnlyTheCursorBlinks(window, expected, cursor), "");
  x_.Close(window);
  ASSERT_TRUE(run->WaitForExit(EndTimeoutMs));
  EXPECT_EQ(ExitStatusOf(run->WaitStatus()), 0) << run->Errors();
}

// A window manager that takes the windows' map requests and never maps them, as one that hangs
// would: SDL waits for its window to be mapped, and gives up within its time limit.
TEST_F(WindowRunWithoutWindowManager, AWindowNeverMappedIsGivenUpOnInOneLineWithOne) {
  ::Display* manager = XOpenDisplay(x_.DisplayVariable().substr(8).c_str());
  ASSERT_TRUE(manager);
  XSelectInput(manager, DefaultRootWindow(manager), SubstructureRedirectMask);
  XSync(manager, False);
  auto run = Start(QUORVALE_PROGRAM, {"--mute"}, {});
  bool ended = run->WaitForExit(30000);
  XCloseDisplay(manager);
  ASSERT_TRUE(ended) << "still waiting for the window after 30 s";
  std::string errors = run->Errors();
  EXPECT_EQ(ExitStatusOf(run->WaitStatus()), 1) << errors;
  EXPECT_EQ(errors.rfind("quorvale: no window came up within ", 0), 0u) << errors;
  EXPECT_NE(errors.find("SDL was still waiting for the display to show the new window"), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

TEST_F(WindowRun, ClosingTheWindowEndsTheRunAtOnce) {
  // Without a key the advertisement would wait two minutes for QUORVALE_UNTIL.
  auto run = Start(QUORVALE_PROGRAM, {"--mute"}, {"QUORVALE_TIME=21:00:00.00", "QUORVALE_KEYS=", "QUORVALE_UNTIL=120s"});
  Window window = WindowOf(*run);
  ASSERT_NE(window, 0u) << run->Errors();
  usleep(500000);  // into the reveal
  x_.Close(window);
  ASSERT_TRUE(run->WaitForExit(EndTimeoutMs)) << "still running after the close";
  EXPECT_EQ(ExitStatusOf(run->WaitStatus()), 0) << run->Errors();
  EXPECT_EQ(run->Errors().find("quorvale:"), std::string::npos) << run->Errors();
}

// The window and the sound in one process: each starts and ends only its own part of SDL.
TEST_F(WindowRun, TheSpeakerPlaysAlongsideTheWindow) {
  std::string sound = TempPath("sound.raw");
  auto run = Start(PROGRAM_FOR_TESTS, {}, {"QUORVALE_TEST_PROGRAM=clicks", "SDL_AUDIODRIVER=disk",
                                           "SDL_DISKAUDIOFILE=" + sound});
  Window window = WindowOf(*run);
  ASSERT_NE(window, 0u) << run->Errors();
  ASSERT_TRUE(x_.WaitForTitle(window, "ended", EndTimeoutMs));
  x_.Close(window);
  ASSERT_TRUE(run->WaitForExit(EndTimeoutMs));
  EXPECT_EQ(ExitStatusOf(run->WaitStatus()), 0) << run->Errors();
  std::string samples = ReadFile(sound);
  unlink(sound.c_str());
  // Five clicks of sound, each at least most of its 20 ms (48 kHz, 16 bits) long.
  int clicks = 0;
  size_t run16 = 0;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    bool loud = samples[i] != 0 || samples[i + 1] != 0;
    if (loud) ++run16;
    if (!loud || i + 3 >= samples.size()) {
      if (run16 >= 900) ++clicks;
      if (!loud) run16 = 0;
    }
  }
  EXPECT_EQ(clicks, 5) << samples.size() << " bytes of sound";
}

}  // namespace
