// What DOSBox shows and plays against the virtual PC: its screenshot of the title screen after the
// reveal against the one rasteriser's picture of the same tick, pixel for pixel (the character set the
// program loads, the 9-dot cells, the palette); and the reveal's clicks in DOSBox's recording of the
// sound against the virtual PC's timeline.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/advertisement.h"
#include "host/keys/key_script.h"
#include "host/pictures/page_raster.h"
#include "pc/virtual/virtual_pc.h"
#include "tests/dos/dosbox_machine.h"
#include "tests/support/missing_tool.h"
#include "tests/support/speaker_clicks.h"
#include "tests/window/png_file.h"
#include "tests/support/temporary_path.h"

namespace {

const uint32_t StartTime = 21 * 360000;
const int Cycles = 20000;  // as the scenarios: a busy-wait pass about a microsecond, as on the virtual PC

// The palette entry nearest to a colour: DOSBox's screenshot passes through its 16-bit output
// surface (5 bits of red and blue), so 170 comes back as 173 and 85 as 82.
int NearestEntry(Rgb colour) {
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    int dr = colour.red - VgaPalette[i].red, dg = colour.green - VgaPalette[i].green, db = colour.blue - VgaPalette[i].blue;
    int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) bestDistance = distance, best = i;
  }
  return best;
}

// The program on the virtual PC, the display looked at as the given time comes.
class Look : public MachineHost {
 public:
  explicit Look(uint64_t atUs) : atUs_(atUs) {}
  void OnSync(VirtualPc& machine) override {
    if (!taken_ && machine.NowUs() >= atUs_) {
      raster_ = DrawDisplay(machine.Display());
      taken_ = true;
    }
  }
  Raster raster_;
  bool taken_ = false;

 private:
  uint64_t atUs_;
};

struct Runs {
  DosboxRunResult dos;
  std::vector<TimelineEvent> timeline;
  Raster virtualPicture;
  std::string folder;
};

// Both machines: the title screen at a tick after the reveal, the key x at 6 s.
Runs RunBoth(uint64_t pictureTick) {
  Runs runs;
  std::string folder = TemporaryPath("quorvale-picture-XXXXXX");
  if (!mkdtemp(folder.data())) return runs;
  runs.folder = folder;
  std::string error;
  RunSetup setup;
  setup.startCentiseconds = StartTime;
  setup.keys = *ParseKeyScript("6s x", error);
  DosboxRunOptions options;
  options.run = setup;
  options.cycles = Cycles;
  options.pictureUs = TickStartUs(pictureTick);
  options.recordSound = true;
  options.keepFolder = runs.folder;
  options.timeoutSeconds = 120;
  runs.dos = RunInDosbox(QUORVALE_COM, DOS_RUNNER_COM, DOSBOX_CLOCK_SHIM, options);

  std::unique_ptr<VirtualPc> powered = PowerOn(setup, RunHistory::Kept);
  VirtualPc& machine = *powered;
  machine.RequestSync(TickStartUs(pictureTick));
  Look look(TickStartUs(pictureTick));
  machine.Run(ProgramEntry, &look);
  runs.virtualPicture = look.raster_;
  runs.timeline = machine.Events();
  return runs;
}

class DosboxPictureAndSound : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!FindDosbox().empty()) runs_ = new Runs(RunBoth(83));  // 4.56 s: the reveal has ended
  }
  static void TearDownTestSuite() {
    if (runs_ && !runs_->folder.empty()) std::system(("rm -rf '" + runs_->folder + "'").c_str());
    delete runs_;
    runs_ = nullptr;
  }
  static Runs* runs_;
};

Runs* DosboxPictureAndSound::runs_ = nullptr;

TEST_F(DosboxPictureAndSound, TheTitleScreenIsTheVirtualPcsPixelForPixel) {
  if (FindDosbox().empty()) SKIP_FOR_MISSING_TOOL() << NoDosboxMessage;
  ASSERT_EQ(runs_->dos.problem, "");
  std::string png;
  for (const std::string& capture : runs_->dos.captures)
    if (capture.size() > 4 && capture.substr(capture.size() - 4) == ".png") png = capture;
  ASSERT_NE(png, "") << "DOSBox saved no screenshot";
  std::string error;
  PngColours dosbox = ReadPngColours(png, error);
  ASSERT_EQ(error, "");
  const Raster& ours = runs_->virtualPicture;
  ASSERT_EQ(dosbox.width, ours.width);
  ASSERT_EQ(dosbox.height, ours.height);
  ASSERT_EQ(ours.width, 720) << "VGA text: 80 cells of 9 dots";
  size_t differing = 0;
  std::string first;
  for (int y = 0; y < ours.height; ++y) {
    for (int x = 0; x < ours.width; ++x) {
      int theirs = NearestEntry(dosbox.pixels[size_t(y) * dosbox.width + x]);
      int mine = ours.indices[size_t(y) * ours.width + x];
      if (theirs == mine) continue;
      if (++differing <= 5)
        first += "\n  pixel " + std::to_string(x) + "," + std::to_string(y) + " (cell " + std::to_string(x / 9 + 1) + "," +
                 std::to_string(y / 16 + 1) + "): DOSBox " + std::to_string(theirs) + ", virtual PC " + std::to_string(mine);
    }
  }
  EXPECT_EQ(differing, 0u) << "pixels whose palette entries differ:" << first;
}

TEST_F(DosboxPictureAndSound, TheRevealsClicksSoundAsTheTimelineHasThem) {
  if (FindDosbox().empty()) SKIP_FOR_MISSING_TOOL() << NoDosboxMessage;
  ASSERT_EQ(runs_->dos.problem, "");
  std::string wav;
  for (const std::string& capture : runs_->dos.captures)
    if (capture.size() > 4 && capture.substr(capture.size() - 4) == ".wav") wav = capture;
  ASSERT_NE(wav, "") << "DOSBox recorded no sound";
  std::string error;
  std::vector<SpeakerClick> heard = ClicksInRecording(wav, error);
  ASSERT_EQ(error, "");
  std::vector<SpeakerClick> planned = ClicksOnTimeline(runs_->timeline);
  std::cout << "DOSBox's recording: " << DescribeClicks(heard) << "\n"
            << "virtual PC's timeline: " << DescribeClicks(planned) << "\n";
  ASSERT_EQ(planned.size(), 79u) << "a click for each step of the reveal";
  // DOSBox's speaker sleeps until it is first used and loses the first click's sound: its recording
  // starts with the second. The rest is there, each as long, as far apart and as high as planned.
  ASSERT_EQ(heard.size(), planned.size() - 1);
  for (size_t i = 0; i < heard.size(); ++i) {
    const SpeakerClick& mine = planned[i + 1];
    EXPECT_NEAR(heard[i].lengthMs, mine.lengthMs, 1.0) << "click " << i + 2 << ": its length";
    EXPECT_NEAR(heard[i].hertz, mine.hertz, mine.hertz / 100) << "click " << i + 2 << ": its pitch";
    if (i > 0) {
      EXPECT_NEAR(heard[i].startMs - heard[i - 1].startMs, mine.startMs - planned[i].startMs, 1.5)
          << "click " << i + 2 << ": its distance from the one before";
    }
  }
}

}  // namespace
