// The picture in real terminals on an X server of the test's own: kitty (its graphics protocol,
// drawn through Mesa's software OpenGL) and xterm as a VT340 (sixel) each run graphics_test_program,
// which draws the title screen after the reveal and then a status change; each time the terminal's
// window is read back and compared with the capture tool's PNG of the same moment, scaled as the
// encoder scales it: kitty pixel for pixel as the window shows it, xterm by sixel's rule in the 16
// colours. A terminal that is not installed is skipped (in CI, a failure).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "child_process.h"
#include "expected_pictures.h"
#include "png_file.h"
#include "tests/support/installed_program.h"
#include "tests/support/missing_tool.h"
#include "title_displays.h"
#include "window_pictures.h"
#include "x_session.h"

namespace {

const int StepTimeoutMs = 30000;
const int DrawTimeoutMs = 10000;

struct Step {  // what graphics_test_program reports it drew
  TextArea area;
  uint64_t atUs = 0;
  size_t bytes = 0;
};

bool ReadStep(const std::string& path, Step& step) {
  for (int waited = 0; waited < StepTimeoutMs; waited += 50) {
    std::ifstream in(path);
    if (in >> step.area.columns >> step.area.rows >> step.area.cellWidth >> step.area.cellHeight >> step.atUs >>
        step.bytes)
      return true;
    usleep(50000);
  }
  return false;
}

Raster CapturePicture(uint64_t atUs, const std::string& folder) {
  std::string path = folder + "/capture_" + std::to_string(atUs) + ".png";
  ChildProcess capture(CAPTURE_TOOL,
                       {"--time", TitleRunTime, "--until", "10s", "--png", std::to_string(atUs) + "us=" + path}, {});
  EXPECT_TRUE(capture.WaitForExit(StepTimeoutMs));
  std::string error;
  Raster raster = ReadCapturePng(path, error);
  EXPECT_TRUE(error.empty()) << error;
  return raster;
}

// The text area's pixels (at the window's top left: no padding, no border) from the window.
std::vector<uint32_t> TextAreaPixels(XSession& x, Window window, const TextArea& area) {
  XSession::Size size;
  std::vector<uint32_t> whole = x.Picture(window, size);
  std::vector<uint32_t> pixels;
  if (size.width < area.Width() || size.height < area.Height()) return pixels;
  for (int y = 0; y < area.Height(); ++y)
    pixels.insert(pixels.end(), whole.begin() + ptrdiff_t(y) * size.width, whole.begin() + ptrdiff_t(y) * size.width + area.Width());
  return pixels;
}

using Comparison = std::function<std::string(const std::vector<uint32_t>&, const Raster&, const TextArea&)>;

std::string KittyDifference(const std::vector<uint32_t>& shown, const Raster& raster, const TextArea& area) {
  return PictureDifference(shown, ExpectedWindow(raster, area.Width(), area.Height()), area.Width());
}

class GraphicsTerminal : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::TempDir() + "graphics_" + std::to_string(getpid()) + "_" +
              testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(folder_.c_str(), 0700);
    std::string why;
    if (!x_.Start(why, XSession::Manager::Absent)) SKIP_FOR_MISSING_TOOL() << "no X server: " << why;
  }

  // The terminal runs the program; the title and then the status change are compared.
  void Run(const std::string& terminal, std::vector<std::string> arguments, std::vector<std::string> environment,
           const Comparison& difference) {
    environment.push_back(x_.DisplayVariable());
    ChildProcess run(InstalledProgram(terminal), arguments, environment);
    Window window = x_.WaitForWindow(run.Pid(), StepTimeoutMs);
    ASSERT_NE(window, 0u) << terminal << " opened no window: " << run.Errors();
    for (const char* name : {"title", "status"}) {
      if (std::string(name) == "status") std::ofstream(folder_ + "/next");
      Step step;
      ASSERT_TRUE(ReadStep(folder_ + "/" + name, step)) << "no " << name << " drawn: " << run.Errors();
      ASSERT_TRUE(step.area.Usable()) << terminal << " gave no pixel size";
      Raster expected = CapturePicture(step.atUs, folder_);
      ASSERT_GT(expected.width, 0);
      std::string shown = "nothing read";
      for (int waited = 0; waited < DrawTimeoutMs && !shown.empty(); waited += 100) {  // until the terminal has drawn it
        usleep(100000);
        std::vector<uint32_t> pixels = TextAreaPixels(x_, window, step.area);
        shown = pixels.empty() ? "the window is smaller than its text area" : difference(pixels, expected, step.area);
      }
      EXPECT_EQ(shown, "") << terminal << ", " << name << " at " << step.atUs << " us, text area " << step.area.Width()
                           << "x" << step.area.Height();
    }
    std::ofstream(folder_ + "/finish");
    EXPECT_TRUE(run.WaitForExit(StepTimeoutMs));
  }

  std::string folder_;
  XSession x_;
};

TEST_F(GraphicsTerminal, KittyShowsTheTitleAndAStatusChange) {
  if (!Installed("kitty")) SKIP_FOR_MISSING_TOOL() << "kitty is not installed (Debian's package kitty)";
  Run("kitty",
      {"--config", "NONE", "-o", "window_padding_width=0", "-o", "placement_strategy=top-left", "-o", "remember_window_size=no", "-o",
       "initial_window_width=1000", "-o", "initial_window_height=760", GRAPHICS_TEST_PROGRAM, "kitty", folder_},
      {"LIBGL_ALWAYS_SOFTWARE=1"}, KittyDifference);
}

// Wider than 4:3, so that the picture reaches as far down as sixel lets it.
TEST_F(GraphicsTerminal, XtermShowsTheTitleAndAStatusChangeInSixel) {
  if (!Installed("xterm")) SKIP_FOR_MISSING_TOOL() << "xterm is not installed (Debian's package xterm)";
  Run("xterm",
      {"-b", "0", "-ti", "vt340", "-xrm", "XTerm*decTerminalID: vt340", "-geometry", "160x40+0+0", "-e",
       GRAPHICS_TEST_PROGRAM, "sixel", folder_},
      {}, SixelDifference);
}

}  // namespace
