// quorvale's service called by SyncTERM, the bulletin-board terminal, under an X server of the test's
// own: its window shows the title screen in the program's own character set as the capture tool
// draws it, keys typed into it do what they do on the PC, and the reveal's clicks come out of its
// sound (ALSA's file sink) as the virtual PC's timeline has them. SyncTERM is found on PATH or
// given to the build as SYNCTERM_PROGRAM; where it or Xvfb is missing the tests say so and skip.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

#include "installed_program.h"
#include "loopback_port.h"
#include "missing_tool.h"
#include "png_file.h"
#include "speaker_clicks.h"
#include "syncterm_session.h"
#include "x_session.h"

namespace {

const char TimeOfDay[] = "21:00:00.00";
// The text area starts 3 pixels into the 1280x800 window, at twice the scale: the window cuts off the
// last two of its 640 pixel columns.
const int Scale = 2, Inset = 3, ComparedColumns = 638;

// A VGA DAC's or SyncTERM's channel as its level of four (0x00, 0x54 or 0x55, 0xA8 or 0xAA, 0xFF).
int Level(int channel) { return (channel + 0x2A) / 0x55; }

class SynctermCall : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string program = SynctermSession::Program(SYNCTERM_PROGRAM);
    if (program.empty())
      SKIP_FOR_MISSING_TOOL() << "no SyncTERM (build it with build-syncterm.sh and put it on PATH, or configure "
                                 "with -DSYNCTERM_PROGRAM=...)";
    std::string why;
    if (!x_.Start(why, XSession::Manager::Absent)) SKIP_FOR_MISSING_TOOL() << why;
    if (!Installed("xdotool")) SKIP_FOR_MISSING_TOOL() << "no xdotool to type with (Debian's package xdotool)";
    if (!Installed("ffmpeg")) SKIP_FOR_MISSING_TOOL() << "no ffmpeg to grab the screen with (Debian's package ffmpeg)";
    port_ = FreePort();
    syncterm_ = std::make_unique<SynctermSession>(program, port_, SynctermSession::Connection::Telnet);
  }

  void TearDown() override {
    syncterm_.reset();
    service_.reset();
  }

  void StartService(const std::string& until = "") {
    std::vector<std::string> environment{std::string("QUORVALE_TIME=") + TimeOfDay};
    if (!until.empty()) environment.push_back("QUORVALE_UNTIL=" + until);
    service_ = std::make_unique<ChildProcess>(
        QUORVALE, std::vector<std::string>{"--serve", "127.0.0.1:" + std::to_string(port_)}, environment, PipesInOurSession);
    for (int tries = 0; tries < 500 && service_->Errors().find("taking calls") == std::string::npos; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // SyncTERM calling the service; its window, or 0.
  Window StartSyncterm() { return syncterm_->Start(x_); }

  // Cells of rows 1..rows whose pixels differ from the capture tool's picture at moment (8-dot cells:
  // each cell's ninth column left out), compared by palette entry.
  int DifferingPixels(Window window, const std::string& keys, const std::string& moment, int rows) {
    std::string png = syncterm_->Home() + "/capture.png";
    OutputOf(std::string(CAPTURE_TOOL) + " --time " + TimeOfDay + " --keys '" + keys + "' --png " + moment + "=" + png);
    std::string error;
    Raster capture = ReadCapturePng(png, error);
    EXPECT_EQ(error, "");
    // The screen as ffmpeg grabs it (the window is larger than X lets a window's own picture be read
    // while its border runs off the screen).
    std::string shot = syncterm_->Home() + "/shot.png";
    std::string display = x_.DisplayVariable().substr(std::string("DISPLAY=").size());
    OutputOf("ffmpeg -loglevel error -y -f x11grab -video_size " + std::to_string(XSession::ScreenWidth) + "x" +
                 std::to_string(XSession::ScreenHeight) + " -i " + display + " -frames:v 1 " + shot);
    PngColours screen = ReadPngColours(shot, error);
    if (!error.empty() || window == 0) {
      ADD_FAILURE() << "no picture of SyncTERM's window: " << error << "; the service says: " << service_->Errors();
      return -1;
    }
    XSession::Size size{screen.width, screen.height};
    int differing = 0;
    for (int y = 0; y < rows * 16; ++y)
      for (int x = 0; x < ComparedColumns; ++x) {
        int sx = Inset + x * Scale, sy = Inset + y * Scale;
        if (sx >= size.width || sy >= size.height) return -1;
        const Rgb& pixel = screen.pixels[size_t(sy) * size_t(size.width) + size_t(sx)];
        const Rgb& want = VgaPalette[capture.indices[size_t(y) * size_t(capture.width) + size_t(x / 8 * 9 + x % 8)]];
        bool same = Level(pixel.red) == Level(want.red) && Level(pixel.green) == Level(want.green) &&
                    Level(pixel.blue) == Level(want.blue);
        differing += !same;
      }
    return differing;
  }

  XSession x_;
  int port_ = 0;
  std::unique_ptr<SynctermSession> syncterm_;
  std::unique_ptr<ChildProcess> service_;
};

TEST_F(SynctermCall, TheTitleShowsInTheProgramsOwnCharacterSet) {
  StartService();
  Window window = StartSyncterm();
  ASSERT_NE(window, 0u) << syncterm_->Process().Errors();
  std::this_thread::sleep_for(std::chrono::seconds(9));  // the reveal over, whenever the first picture came
  // Rows 1-24: the status row below them changes with the time.
  EXPECT_EQ(DifferingPixels(window, "", "8s", 24), 0);
}

TEST_F(SynctermCall, KeysTypedInItsWindowDoWhatTheyDoOnAPc) {
  StartService();
  Window window = StartSyncterm();
  ASSERT_NE(window, 0u) << syncterm_->Process().Errors();
  std::this_thread::sleep_for(std::chrono::seconds(7));
  x_.Focus(window);
  ASSERT_TRUE(x_.Xdotool({"key", "i"}));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_GT(DifferingPixels(window, "", "8s", 24), 10000) << "the info screen is not the title";
  ASSERT_TRUE(x_.Xdotool({"key", "space"}));  // any key closes the info screen
  std::this_thread::sleep_for(std::chrono::seconds(6));
  EXPECT_EQ(DifferingPixels(window, "", "8s", 24), 0) << "the title again";
  ASSERT_TRUE(x_.Xdotool({"key", "x"}));
  // x ends the advertisement: the wipe and credits, the program's own end, and the call with it.
  bool ended = false;
  for (int tries = 0; tries < 300 && !ended; ++tries) {
    ended = service_->Errors().find(": exit status 0,") != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(ended) << service_->Errors();
}

std::vector<SpeakerClick> TimelineClicksBefore(uint64_t untilUs) {
  std::string events = OutputOf(std::string(CAPTURE_TOOL) + " --time " + TimeOfDay + " --until 5s --events /dev/stdout");
  std::vector<TimelineEvent> timeline;
  std::istringstream lines(events);
  for (std::string line; std::getline(lines, line);) {
    uint64_t atUs = 0;
    char what[32] = {};
    unsigned value = 0;
    if (std::sscanf(line.c_str(), "%lu %31s %u", &atUs, what, &value) < 2 || atUs >= untilUs) continue;
    std::string kind = what;
    if (kind == "tone") timeline.push_back({atUs, TimelineEvent::Kind::Tone, value});
    if (kind == "speaker") {
      bool on = line.find(" on") != std::string::npos;
      timeline.push_back({atUs, on ? TimelineEvent::Kind::SpeakerOn : TimelineEvent::Kind::SpeakerOff, 0});
    }
  }
  return ClicksOnTimeline(timeline);
}

// The clicks' pitch by the zero crossings within them all (SyncTERM's wave is no even square wave:
// the middle of its half periods says less than their count; and a click of 19 ms holds only nine
// periods, so one alone reads 27 Hz either way).
double CrossingsPitch(const std::vector<int16_t>& samples, int rate, const std::vector<SpeakerClick>& clicks) {
  int crossings = 0;
  double seconds = 0;
  for (const SpeakerClick& click : clicks) {
    size_t first = size_t(click.startMs * rate / 1000), last = size_t((click.startMs + click.lengthMs) * rate / 1000);
    for (size_t i = first + 1; i < last && i < samples.size(); ++i) crossings += (samples[i] > 0) != (samples[i - 1] > 0);
    seconds += click.lengthMs / 1000;
  }
  return crossings / 2.0 / seconds;
}

TEST_F(SynctermCall, TheRevealsClicksSoundAsTheTimelineHasThem) {
  StartService("6s");  // the call ends then, and SyncTERM with it: its sound is written out whole
  Window window = StartSyncterm();
  ASSERT_NE(window, 0u) << syncterm_->Process().Errors();
  ASSERT_TRUE(syncterm_->Process().WaitForExit(30000)) << "SyncTERM did not end with the call";
  int rate = 0;
  std::vector<int16_t> samples = syncterm_->Sound(rate);
  ASSERT_GT(rate, 0) << "no sound written in " << syncterm_->Home();
  std::vector<SpeakerClick> heard = ClicksInSamples(samples, rate);
  std::vector<SpeakerClick> expected = TimelineClicksBefore(5000000);
  ASSERT_EQ(heard.size(), expected.size()) << "heard " << DescribeClicks(heard) << "\nexpected " << DescribeClicks(expected);
  // Each click where the timeline has it, as far from the first: SyncTERM plays its notes from the
  // sample its queue reaches, so the spacing is exact to a sample or two.
  for (size_t i = 1; i < heard.size(); ++i) {
    double heardSpacing = heard[i].startMs - heard[0].startMs, timelineSpacing = expected[i].startMs - expected[0].startMs;
    EXPECT_NEAR(heardSpacing, timelineSpacing, 3.0) << "click " << i;
    // ML's legato sounds 18.5-19 ms of an L48's 20.
    EXPECT_NEAR(heard[i].lengthMs, expected[i].lengthMs, 2.0) << "click " << i;
  }
  // The speaker's tone of 500 Hz is N35, which a long note shows at 494 Hz.
  EXPECT_NEAR(CrossingsPitch(samples, rate, heard), expected[0].hertz, 15.0);
}

}  // namespace
