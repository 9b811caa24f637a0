// The picture in real terminals on an X server of the test's own: kitty (its graphics protocol,
// drawn through Mesa's software OpenGL) and xterm as a VT340 (sixel) each run graphics_test_program,
// which draws the title screen after the reveal and then a status change; each time the terminal's
// window is read back and compared with the capture tool's PNG of the same moment, scaled as the
// encoder scales it: kitty pixel for pixel as the window shows it, xterm by sixel's rule in the 16
// colours. A terminal that is not installed is skipped (in CI, a failure).
//
// Then the same terminals run quorvale itself with --graphics auto (the default): the title after
// the reveal, the info screen and the title's status row after a change must each be the capture
// tool's picture of a moment of that stretch, which shows that auto chose kitty's protocol in kitty
// and sixel in xterm (neither shows the other's).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>

#include "tests/support/child_process.h"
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

  // quorvale run by the terminal through graphics_test_program's size mode, with a fixed time and keys.
  void RunQuorvale(const std::string& terminal, std::vector<std::string> arguments,
                   std::vector<std::string> environment, const Comparison& difference);

  std::string folder_;
  XSession x_;
};

// The run's keys: the info screen from 6 s to 10 s, the end at 18 s.
const char QuorvaleKeys[] = "6s i 4s x 8s x";

struct Stretch {
  const char* name;
  uint64_t fromUs, toUs;  // what the display shows meanwhile, every change of it a candidate
};
const Stretch Stretches[] = {
    {"the title after the reveal", 4200000, 5900000},
    {"the info screen", 6300000, 9900000},
    {"the title's status row after a change", 10300000, 17800000},
};
const uint64_t CandidateStepUs = 10000;

// The capture tool's pictures of the stretch, every CandidateStepUs, each distinct one once.
std::vector<Raster> Candidates(const Stretch& stretch, const std::string& folder) {
  std::vector<std::string> arguments = {"--time", TitleRunTime, "--keys", QuorvaleKeys, "--until", "19s"};
  std::vector<std::string> paths;
  for (uint64_t at = stretch.fromUs; at < stretch.toUs; at += CandidateStepUs) {
    paths.push_back(folder + "/candidate_" + std::to_string(at) + ".png");
    arguments.push_back("--png");
    arguments.push_back(std::to_string(at) + "us=" + paths.back());
  }
  ChildProcess capture(CAPTURE_TOOL, arguments, {});
  EXPECT_TRUE(capture.WaitForExit(StepTimeoutMs));
  std::vector<Raster> distinct;
  for (const std::string& path : paths) {
    std::string error;
    Raster raster = ReadCapturePng(path, error);
    EXPECT_TRUE(error.empty()) << error;
    unlink(path.c_str());
    if (distinct.empty() || distinct.back().indices != raster.indices) distinct.push_back(raster);
  }
  return distinct;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void GraphicsTerminal::RunQuorvale(const std::string& terminal, std::vector<std::string> arguments,
                                   std::vector<std::string> environment, const Comparison& difference) {
  std::vector<std::vector<Raster>> candidates;
  for (const Stretch& stretch : Stretches) candidates.push_back(Candidates(stretch, folder_));
  const std::string sizeFile = folder_ + "/size";
  for (const std::string& tail : {std::string(GRAPHICS_TEST_PROGRAM), std::string("size"), sizeFile,
                                  std::string(QUORVALE_PROGRAM), std::string("--terminal"), std::string("--mute")})
    arguments.push_back(tail);
  environment.push_back(x_.DisplayVariable());
  environment.push_back(std::string("QUORVALE_TIME=") + TitleRunTime);
  environment.push_back(std::string("QUORVALE_KEYS=") + QuorvaleKeys);
  ChildProcess run(InstalledProgram(terminal), arguments, environment);
  Window window = x_.WaitForWindow(run.Pid(), StepTimeoutMs);
  ASSERT_NE(window, 0u) << terminal << " opened no window: " << run.Errors();
  // quorvale starts right after the size is written: the run's virtual time from then on.
  TextArea area;
  for (int waited = 0; waited < StepTimeoutMs && !area.Usable(); waited += 20) {
    std::ifstream in(sizeFile);
    int columns = 0, rows = 0, width = 0, height = 0;
    if (in >> columns >> rows >> width >> height) area = TextAreaOf(columns, rows, 0, 0, width, height);
    else usleep(20000);
  }
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(area.Usable()) << terminal << " gave no pixel size";
  for (size_t s = 0; s < std::size(Stretches); ++s) {
    const Stretch& stretch = Stretches[s];
    while (SecondsSince(start) < double(stretch.fromUs) / 1e6 + 0.3) usleep(20000);
    // Until the window shows one of the stretch's pictures; in the last, until it shows a second
    // one, after a change of the status row.
    std::map<size_t, bool> matched;
    size_t wanted = s + 1 == std::size(Stretches) ? 2 : 1;
    std::string shown = "nothing read";
    while (matched.size() < wanted && SecondsSince(start) < double(stretch.toUs) / 1e6) {
      std::vector<uint32_t> pixels = TextAreaPixels(x_, window, area);
      if (pixels.empty()) {
        shown = "the window is smaller than its text area";
        usleep(50000);
        continue;
      }
      for (size_t c = 0; c < candidates[s].size(); ++c) {
        std::string differs = difference(pixels, candidates[s][c], area);
        if (differs.empty()) {
          matched[c] = true;
          break;
        }
        shown = differs;  // the last candidate's, to say how it differs
      }
      usleep(50000);
    }
    EXPECT_EQ(matched.size(), wanted) << terminal << ", " << stretch.name << " (" << candidates[s].size()
                                      << " pictures in it), text area " << area.Width() << "x" << area.Height()
                                      << ": " << shown;
  }
  EXPECT_TRUE(run.WaitForExit(StepTimeoutMs)) << terminal << ": quorvale did not end";
}

TEST_F(GraphicsTerminal, KittyShowsTheTitleAndAStatusChange) {
  if (!Installed("kitty")) SKIP_FOR_MISSING_TOOL() << "kitty is not installed (Debian's package kitty)";
  Run("kitty",
      {"--config", "NONE", "-o", "window_padding_width=0", "-o", "placement_strategy=top-left", "-o", "remember_window_size=no", "-o",
       "initial_window_width=1000", "-o", "initial_window_height=760", GRAPHICS_TEST_PROGRAM, "kitty", folder_},
      {"LIBGL_ALWAYS_SOFTWARE=1"}, KittyDifference);
}

TEST_F(GraphicsTerminal, QuorvaleInKittyShowsItsPictureThroughKittysProtocol) {
  if (!Installed("kitty")) SKIP_FOR_MISSING_TOOL() << "kitty is not installed (Debian's package kitty)";
  RunQuorvale("kitty",
              {"--config", "NONE", "-o", "window_padding_width=0", "-o", "placement_strategy=top-left", "-o",
               "remember_window_size=no", "-o", "initial_window_width=1000", "-o", "initial_window_height=760"},
              {"LIBGL_ALWAYS_SOFTWARE=1"}, KittyDifference);
}

TEST_F(GraphicsTerminal, QuorvaleInXtermAsAVt340ShowsItsPictureInSixel) {
  if (!Installed("xterm")) SKIP_FOR_MISSING_TOOL() << "xterm is not installed (Debian's package xterm)";
  RunQuorvale("xterm", {"-b", "0", "-ti", "vt340", "-xrm", "XTerm*decTerminalID: vt340", "-geometry", "160x40+0+0", "-e"},
              {}, SixelDifference);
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
