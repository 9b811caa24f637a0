// The capture tool's recordings as a person plays them back: the GIF decoded by giflib into frames
// whose pictures are the capture tool's PNGs at their times, held for their true times; the WAV's
// clicks where the timeline puts them, as long and as high as the program made them; the MP4's
// streams and length as ffprobe reads them, a frame for each change at the card's refreshes, its
// frames as ffmpeg decodes them against the capture tool's PNGs, and a signal during one; and the
// options' mistakes, each said in one line.
#include <dirent.h>
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/child_process.h"
#include "host/files/output_file.h"
#include "host/pictures/sharp_scale.h"
#include "host/recording/gif_writer.h"
#include "host/recording/recording_request.h"
#include "host/recording/wav_writer.h"
#include "pc/virtual/private/rom_fonts.h"
#include "png_file.h"
#include "tests/support/installed_program.h"
#include "tests/support/missing_tool.h"
#include "tests/support/read_file.h"

using namespace std::string_literals;

namespace {

const char* const Run[] = {"--time", "21:00:00.00", "--keys", "5s x"};  // 6.8 s, to the program's end
const int LastPageHoldCs = 300;

std::string TempPath(const std::string& name) {
  return testing::TempDir() + "recording_" + std::to_string(getpid()) + "_" + name;
}

struct Outcome {
  int status;
  std::string output, errors;
};

Outcome Capture(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
  ChildProcess capture(CAPTURE_TOOL, arguments, environment);
  if (!capture.WaitForExit(120000)) return {-1, "", "the capture tool did not end"};
  return {ExitStatusOf(capture.WaitStatus()), capture.Output(), capture.Errors()};
}

std::vector<std::string> WithRun(std::vector<std::string> more) {
  std::vector<std::string> arguments(std::begin(Run), std::end(Run));
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// The timeline's events of one kind, as their times in microseconds.
std::vector<uint64_t> EventTimes(const std::string& events, const std::string& kind) {
  std::vector<uint64_t> times;
  std::istringstream lines(events);
  for (std::string line; std::getline(lines, line);) {
    size_t space = line.find(' ');
    if (line.compare(space + 1, std::string::npos, kind) == 0) times.push_back(std::stoull(line.substr(0, space)));
  }
  return times;
}

struct GifFrame {
  int startCs, delayCs;
  std::vector<uint8_t> picture;  // the whole screen once this frame is drawn
};

struct DecodedGif {
  int width = 0, height = 0;
  std::vector<GifColorType> palette;
  bool loops = false;
  std::vector<GifFrame> frames;
};

DecodedGif DecodeGif(const std::string& path) {
  DecodedGif decoded;
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (!gif || DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << path << ": giflib cannot read it (" << GifErrorString(gif ? gif->Error : code) << ")";
    if (gif) DGifCloseFile(gif, &code);
    return decoded;
  }
  decoded.width = gif->SWidth;
  decoded.height = gif->SHeight;
  if (gif->SColorMap)
    decoded.palette.assign(gif->SColorMap->Colors, gif->SColorMap->Colors + gif->SColorMap->ColorCount);
  std::vector<uint8_t> screen(size_t(decoded.width) * decoded.height, 0);
  int at = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    for (int e = 0; e < image.ExtensionBlockCount; ++e)
      if (image.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE &&
          std::string(reinterpret_cast<char*>(image.ExtensionBlocks[e].Bytes), 11) == "NETSCAPE2.0")
        decoded.loops = true;
    GraphicsControlBlock control;
    control.DelayTime = -1;
    DGifSavedExtensionToGCB(gif, i, &control);
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x)
        screen[size_t(d.Top + y) * decoded.width + d.Left + x] = image.RasterBits[size_t(y) * d.Width + x];
    decoded.frames.push_back({at, control.DelayTime, screen});
    at += control.DelayTime;
  }
  DGifCloseFile(gif, &code);
  return decoded;
}

std::string Seconds(double us) {
  std::ostringstream text;
  text << uint64_t(us) << "us";
  return text.str();
}

// Each frame's picture is the capture tool's at a moment well inside the frame: later than its
// start (and than a change shown early in its place), earlier than a refresh before the next. The
// recording started at fromUs of the run; one that ends with the program ends with its last page.
void ExpectFramesAreTheCaptureToolsPictures(const DecodedGif& decoded, uint64_t fromUs, bool endsWithTheProgram) {
  std::vector<std::string> shots, paths;
  std::vector<size_t> shotFrames;
  size_t looked = endsWithTheProgram ? decoded.frames.size() - 1 : decoded.frames.size();
  for (size_t i = 0; i < looked; ++i) {
    double from = decoded.frames[i].startCs * 1e4 + 25000;
    double to = (decoded.frames[i].startCs + decoded.frames[i].delayCs) * 1e4 - 20000;
    if (to <= from) continue;
    paths.push_back(TempPath("frame_" + std::to_string(i) + ".png"));
    shots.push_back("--png");
    shots.push_back(Seconds(double(fromUs) + (from + to) / 2) + "=" + paths.back());
    shotFrames.push_back(i);
  }
  if (endsWithTheProgram) {
    paths.push_back(TempPath("frame_last.png"));
    shots.push_back("--png");
    shots.push_back("exit=" + paths.back());
    shotFrames.push_back(decoded.frames.size() - 1);
  }
  ASSERT_GT(shotFrames.size(), decoded.frames.size() / 2) << "most frames can be looked at";
  Outcome outcome = Capture(WithRun(shots));
  ASSERT_EQ(outcome.status, 0) << outcome.errors;
  for (size_t k = 0; k < shotFrames.size(); ++k) {
    std::string error;
    Raster png = ReadCapturePng(paths[k], error);
    ASSERT_TRUE(error.empty()) << error;
    const GifFrame& frame = decoded.frames[shotFrames[k]];
    EXPECT_EQ(frame.picture, png.indices) << "the frame at " << frame.startCs << " cs, shot " << shots[2 * k + 1];
    unlink(paths[k].c_str());
  }
}

TEST(Recordings, TheGifHoldsEachPictureTheCaptureToolDrawsForItsTime) {
  std::string gif = TempPath("run.gif"), events = TempPath("run_events.txt");
  Outcome outcome = Capture(WithRun({"--gif", gif, "--events", events}));
  ASSERT_EQ(outcome.status, 0) << outcome.errors;
  DecodedGif decoded = DecodeGif(gif);
  ASSERT_FALSE(decoded.frames.empty());
  EXPECT_EQ(decoded.width, 720);
  EXPECT_EQ(decoded.height, 400);
  EXPECT_TRUE(decoded.loops);
  ASSERT_EQ(decoded.palette.size(), 16u);
  const GifColorType vga[16] = {{0, 0, 0}, {0, 0, 0xAA}, {0, 0xAA, 0}, {0, 0xAA, 0xAA}, {0xAA, 0, 0}, {0xAA, 0, 0xAA},
                                {0xAA, 0x55, 0}, {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF},
                                {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF},
                                {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
  for (int i = 0; i < 16; ++i)
    EXPECT_TRUE(decoded.palette[i].Red == vga[i].Red && decoded.palette[i].Green == vga[i].Green &&
                decoded.palette[i].Blue == vga[i].Blue) << "colour " << i;

  // Held for true time, in whole centiseconds that never drift: the run to its end, then the last page.
  std::vector<uint64_t> exits = EventTimes(ReadFile(events), "exit 0");
  ASSERT_EQ(exits.size(), 1u);
  const GifFrame& last = decoded.frames.back();
  EXPECT_EQ(last.startCs + last.delayCs, int(std::lround(exits[0] / 1e4)) + LastPageHoldCs);
  for (const GifFrame& frame : decoded.frames) EXPECT_GE(frame.delayCs, 2) << "at " << frame.startCs << " cs";
  EXPECT_GT(decoded.frames.size(), 79u) << "a frame at least for each step of the status row's reveal";

  ExpectFramesAreTheCaptureToolsPictures(decoded, 0, true);
  unlink(gif.c_str());
  unlink(events.c_str());
}

// Blinking characters and the cursor at the card's rates (VGA: 70.09 refreshes a second, the
// cursor 8 on and 8 off, blinking characters 16 and 16): each phase a frame of its true length.
TEST(Recordings, TheGifKeepsEveryPhaseOfTheBlinkAndTheCursor) {
  std::vector<uint8_t> cells(80 * 25 * 2, 0);
  cells[2 * (5 * 80 + 10)] = 'B';
  cells[2 * (5 * 80 + 10) + 1] = 0x8E;  // blinking
  cells[1] = 0x07;                      // the cursor's cell, where it shows in grey
  DisplayState display;
  display.page = cells.data();
  display.glyphs = RomFont8x16;
  display.cursorColumn = 1;
  display.cursorRow = 1;
  const uint64_t periodNs = 14268167;
  std::string path = TempPath("blink.gif"), error;
  OutputFile file;
  ASSERT_TRUE(file.Begin(path, error)) << error;
  auto gif = GifWriter::Open(file, error);
  ASSERT_TRUE(gif) << error;
  const uint64_t refreshes = 70 * 4;  // 4 s
  for (uint64_t frame = 0; frame < refreshes; ++frame) {
    display.blinkVisible = (frame / 16) % 2 == 0;
    display.cursorBlinkOn = (frame / 8) % 2 == 0;
    if (frame == 0) gif->Begin(display);
    else gif->Refresh(display, frame * periodNs, 1);
  }
  ASSERT_TRUE(gif->End(RecordingEnd{refreshes * periodNs, 0, nullptr}, error)) << error;
  DecodedGif decoded = DecodeGif(path);
  ASSERT_EQ(decoded.frames.size(), refreshes / 8) << "a frame for each phase of the cursor";
  for (size_t i = 0; i < decoded.frames.size(); ++i) {
    const GifFrame& frame = decoded.frames[i];
    // Where it begins and how long it lasts: the phase's refreshes, to the nearest centisecond.
    EXPECT_EQ(frame.startCs, int(std::lround(i * 8 * periodNs / 1e7))) << "phase " << i;
    bool cursorLit = i % 2 == 0, blinkShown = (i / 2) % 2 == 0;
    EXPECT_EQ(frame.picture[size_t(14) * 720 + 0] != 0, cursorLit) << "the cursor's line in phase " << i;
    bool anyDot = false;
    for (int line = 80; line < 96; ++line)
      for (int dot = 90; dot < 99; ++dot) anyDot = anyDot || frame.picture[size_t(line) * 720 + dot] != 0;
    EXPECT_EQ(anyDot, blinkShown) << "the blinking B in phase " << i;
  }
  EXPECT_EQ(decoded.frames.back().startCs + decoded.frames.back().delayCs, int(std::lround(refreshes * periodNs / 1e7)))
      << "4 s, with no drift";
  unlink(path.c_str());
}

TEST(Recordings, AGifOfAStretchShowsThatStretchForItsLength) {
  std::string gif = TempPath("stretch.gif");
  Outcome outcome = Capture(WithRun({"--gif", "2s-4.5s=" + gif}));
  ASSERT_EQ(outcome.status, 0) << outcome.errors;
  DecodedGif decoded = DecodeGif(gif);
  ASSERT_FALSE(decoded.frames.empty());
  EXPECT_EQ(decoded.frames.back().startCs + decoded.frames.back().delayCs, 250);
  ExpectFramesAreTheCaptureToolsPictures(decoded, 2000000, false);
  unlink(gif.c_str());
}

struct Wav {
  int format = 0, channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;
};

Wav ReadWav(const std::string& path) {
  std::string file = ReadFile(path);
  Wav wav;
  auto little = [&](size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | uint8_t(file[at + size_t(i)]);
    return value;
  };
  if (file.size() < 44 || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 8, "WAVEfmt ") != 0 ||
      file.compare(36, 4, "data") != 0) {
    ADD_FAILURE() << path << ": no WAV of PCM";
    return wav;
  }
  wav.format = int(little(20, 2));
  wav.channels = int(little(22, 2));
  wav.rate = int(little(24, 4));
  wav.bits = int(little(34, 2));
  uint32_t bytes = little(40, 4);
  EXPECT_EQ(bytes, file.size() - 44) << "the data chunk's length";
  wav.samples.resize(bytes / 2);
  for (size_t i = 0; i < wav.samples.size(); ++i) wav.samples[i] = int16_t(little(44 + 2 * i, 2));
  return wav;
}

TEST(Recordings, TheWavClicksWhereAndAsTheTimelineSays) {
  std::string wavPath = TempPath("run.wav"), events = TempPath("wav_events.txt");
  Outcome outcome = Capture(WithRun({"--wav", wavPath, "--events", events}));
  ASSERT_EQ(outcome.status, 0) << outcome.errors;
  Wav wav = ReadWav(wavPath);
  EXPECT_EQ(wav.format, 1);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.rate, 48000);
  EXPECT_EQ(wav.bits, 16);
  std::string timeline = ReadFile(events);
  std::vector<uint64_t> ons = EventTimes(timeline, "speaker on"), offs = EventTimes(timeline, "speaker off");
  std::vector<uint64_t> exits = EventTimes(timeline, "exit 0");
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_EQ(wav.samples.size(), size_t(std::llround(exits[0] * 0.048))) << "the run to its end";
  ASSERT_EQ(ons.size(), offs.size());
  ASSERT_EQ(ons.size(), 79u) << "a click for each step of the reveal";

  struct Click {
    size_t first, length;
    int flips;
  };
  std::vector<Click> clicks;
  for (size_t i = 0; i < wav.samples.size(); ++i) {
    if (wav.samples[i] == 0) continue;
    Click click{i, 0, 0};
    for (; i < wav.samples.size() && wav.samples[i] != 0; ++i, ++click.length)
      if (click.length > 0 && (wav.samples[i] > 0) != (wav.samples[i - 1] > 0)) ++click.flips;
    clicks.push_back(click);
  }
  ASSERT_EQ(clicks.size(), ons.size());
  for (size_t i = 0; i < clicks.size(); ++i) {
    SCOPED_TRACE("click " + std::to_string(i));
    EXPECT_NEAR(double(clicks[i].first), ons[i] * 0.048, 1.0) << "where the timeline puts it";
    EXPECT_NEAR(double(clicks[i].length), 960, 2) << "20 ms";
    EXPECT_NEAR(clicks[i].flips, 19, 1) << "500 Hz: 10 periods in 20 ms";
    if (i > 0 && ons[i] - ons[i - 1] < 100000) {
      EXPECT_NEAR(double(clicks[i].first - clicks[i - 1].first), 2400, 2) << "50 ms apart";
    }
  }
  unlink(wavPath.c_str());
  unlink(events.c_str());

  // A stretch: a second of sound, of 48000 samples.
  outcome = Capture(WithRun({"--wav", "1s-2s=" + wavPath}));
  ASSERT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(ReadWav(wavPath).samples.size(), 48000u);
  unlink(wavPath.c_str());
}

std::string Probe(const std::string& path, const std::string& entries) {
  ChildProcess probe("/usr/bin/ffprobe", {"-v", "error", "-show_entries", entries, "-of", "default=noprint_wrappers=1", path},
                     {});
  if (!probe.WaitForExit(60000)) return "ffprobe did not end";
  return probe.Output();
}

double ProbedNumber(const std::string& seen, const std::string& name) {
  size_t at = seen.rfind(name + "=");
  return at == std::string::npos ? -1 : std::atof(seen.c_str() + at + name.size() + 1);
}

// The MP4's frames as ffmpeg decodes them: each one's time (in microseconds) and a digest of its
// pixels.
struct DecodedFrame {
  int64_t us;
  std::string digest;
};

std::vector<DecodedFrame> DecodedFrames(const std::string& path) {
  ChildProcess decoder("/usr/bin/ffmpeg", {"-v", "error", "-i", path, "-map", "0:v", "-fps_mode", "passthrough",
                                           "-enc_time_base", "-1", "-f", "framemd5", "pipe:1"}, {});
  if (!decoder.WaitForExit(60000)) return {};
  std::istringstream lines(decoder.Output());
  std::vector<DecodedFrame> frames;
  int64_t numerator = 0, denominator = 0;
  for (std::string line; std::getline(lines, line);) {
    if (std::sscanf(line.c_str(), "#tb 0: %" SCNd64 "/%" SCNd64, &numerator, &denominator) == 2) continue;
    if (line.empty() || line[0] == '#' || denominator == 0) continue;
    // stream, dts, pts, duration, size, digest
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field.substr(field.find_first_not_of(' ')));
    if (fields.size() < 6) continue;
    frames.push_back({std::stoll(fields[2]) * numerator * 1000000 / denominator, fields[5]});
  }
  return frames;
}

uint64_t LittleNumber(const std::string& bytes, size_t at, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
  return value;
}

// The header's fields as a reader takes them, from sizes below 4 GiB to far beyond: the plain RIFF
// header up to the last size its 32 bits hold, RF64 past it with every size in its ds64 chunk.
TEST(Recordings, TheWavHeaderHoldsItsSizesUpToAndPast4GiB) {
  const uint64_t lastRiff = (uint64_t(UINT32_MAX) - 36) / 2;  // the most samples a RIFF header holds
  for (uint64_t samples : {uint64_t(0), uint64_t(48000), lastRiff, lastRiff + 1, uint64_t(2160000000),
                           uint64_t(1) << 40}) {
    SCOPED_TRACE(std::to_string(samples) + " samples");
    std::string header = WavHeader(samples);
    const uint64_t dataBytes = samples * 2;
    if (samples <= lastRiff) {
      ASSERT_EQ(header.size(), 44u);
      EXPECT_EQ(header.substr(0, 4), "RIFF");
      EXPECT_EQ(LittleNumber(header, 4, 4), 36 + dataBytes);
      EXPECT_EQ(LittleNumber(header, 40, 4), dataBytes);
      continue;
    }
    ASSERT_EQ(header.size(), 80u);
    EXPECT_EQ(header.substr(0, 4), "RF64");
    EXPECT_EQ(LittleNumber(header, 4, 4), UINT32_MAX);
    EXPECT_EQ(header.substr(8, 8), "WAVEds64");
    EXPECT_EQ(LittleNumber(header, 16, 4), 28u);
    EXPECT_EQ(LittleNumber(header, 20, 8), header.size() - 8 + dataBytes) << "the RIFF size";
    EXPECT_EQ(LittleNumber(header, 28, 8), dataBytes);
    EXPECT_EQ(LittleNumber(header, 36, 8), samples) << "the sample count";
    EXPECT_EQ(LittleNumber(header, 44, 4), 0u) << "no table";
    EXPECT_EQ(header.substr(48, 8), "fmt \x10\0\0\0"s);
    EXPECT_EQ(header.substr(48, 24), WavHeader(0).substr(12, 24)) << "the same format chunk";
    EXPECT_EQ(header.substr(72, 4), "data");
    EXPECT_EQ(LittleNumber(header, 76, 4), UINT32_MAX);
  }
}

// A sound of 12.5 hours, streamed into a FIFO and counted as it comes: its header is RF64 and says
// every byte that came, and ffprobe reads its length from that header (on a sparse file of the
// same size, which holds the header and no sound).
TEST(Recordings, AWavPast4GiBIsRf64AndFfprobeReadsItsLength) {
  if (!Installed("ffprobe")) SKIP_FOR_MISSING_TOOL() << "no ffprobe (Debian's package ffmpeg)";
  std::string fifo = TempPath("long.wav"), sparse = TempPath("long_sparse.wav");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ChildProcess capture(CAPTURE_TOOL, {"--time", "21:00:00.00", "--until", "45000s", "--wav", fifo}, {});
  int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string header;
  uint64_t bytes = 0;
  std::vector<char> buffer(1 << 20);
  for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) {
    if (header.size() < 80) header.append(buffer.data(), std::min<size_t>(size_t(n), 80 - header.size()));
    bytes += uint64_t(n);
  }
  close(fd);
  unlink(fifo.c_str());
  ASSERT_TRUE(capture.WaitForExit(300000));
  EXPECT_EQ(ExitStatusOf(capture.WaitStatus()), 124) << capture.Errors();
  ASSERT_EQ(header.size(), 80u);
  EXPECT_EQ(header.substr(0, 4), "RF64");
  EXPECT_EQ(bytes, 80 + 45000ull * 48000 * 2) << "every sample of 45000 s";
  EXPECT_EQ(LittleNumber(header, 28, 8), bytes - 80) << "the data size the ds64 chunk says";
  fd = open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_EQ(write(fd, header.data(), header.size()), ssize_t(header.size()));
  ASSERT_EQ(ftruncate(fd, off_t(bytes)), 0);
  close(fd);
  std::string probed = Probe(sparse, "format=format_name,duration");
  EXPECT_NE(probed.find("format_name=wav"), std::string::npos) << probed;
  EXPECT_NEAR(ProbedNumber(probed, "duration"), 45000.0, 0.01) << probed;
  unlink(sparse.c_str());
}

TEST(Recordings, TheMp4HasThePictureAndTheSoundForTheWholeRun) {
  if (!Installed("ffmpeg") || !Installed("ffprobe")) SKIP_FOR_MISSING_TOOL() << "no ffmpeg (Debian's package ffmpeg)";
  std::string mp4 = TempPath("run.mp4");
  Outcome outcome = Capture(WithRun({"--mp4", mp4}));
  ASSERT_EQ(outcome.status, 0) << outcome.errors;
  // The colours labelled as HD video's, which players otherwise assume and the palette would shift
  // under.
  std::string seen = Probe(mp4, "format=duration:stream=codec_type,codec_name,width,height,pix_fmt,"
                                "color_space,color_primaries,color_transfer,sample_rate,channels");
  for (const char* part : {"codec_type=video", "codec_name=h264", "width=1440", "height=1080", "pix_fmt=yuv420p",
                           "color_space=bt709", "color_primaries=bt709", "color_transfer=bt709", "codec_type=audio",
                           "codec_name=aac", "sample_rate=48000", "channels=1"})
    EXPECT_NE(seen.find(part), std::string::npos) << part << " in\n" << seen;
  EXPECT_NEAR(ProbedNumber(seen, "duration"), 6.80 + 3.0, 0.05) << "the run and its last page";
  std::string video = Probe(mp4, "stream=duration");
  EXPECT_NEAR(ProbedNumber(video.substr(0, video.find("duration", video.find("duration") + 1)), "duration"),
              6.80 + 3.0, 0.015)
      << "the picture lasts the run, to a refresh of the card\n" << video;

  // A frame for each change of the picture, at the refresh of the card that first shows it (VGA: one
  // every 14268.167 us), whose time keeps to the sound over any length: no frame repeats the one
  // before it but the last, which carries the picture to the end.
  std::vector<DecodedFrame> frames = DecodedFrames(mp4);
  ASSERT_GT(frames.size(), 50u) << "the reveal's steps, the status row, the wipe";
  EXPECT_LT(frames.size(), 9.8 / 0.014268167 / 4) << "far fewer frames than the card's refreshes";
  EXPECT_EQ(frames[0].us, 0);
  for (size_t i = 1; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i) + " at " + std::to_string(frames[i].us) + " us");
    double refreshes = double(frames[i].us) / 14268.167;
    EXPECT_NEAR(refreshes, std::round(refreshes), 1.0 / 14268) << "on a refresh of the card, to the microsecond";
    EXPECT_GT(frames[i].us, frames[i - 1].us);
    if (i + 1 < frames.size()) {
      EXPECT_NE(frames[i].digest, frames[i - 1].digest) << "a change";
    }
  }
  unlink(mp4.c_str());
}

const uint64_t VgaPeriodNs = 14268167;

// The capture tool's picture at a moment, scaled sharp to the MP4's 1440x1080, as 0xRRGGBB.
std::vector<uint32_t> ScaledPicture(const std::string& png, std::string& error) {
  Raster picture = ReadCapturePng(png, error);
  if (!error.empty()) return {};
  std::vector<uint32_t> scaled(size_t(1440) * 1080);
  SharpScaler(picture.width, picture.height, 1440, 1080).Scale(picture, 0, 1080, scaled.data(), 1440);
  return scaled;
}

// What a player shows at refresh k of the card, decoded by the colours the file is labelled with, as
// RGB bytes: the last frame that starts by then (the MP4 has a frame only where the picture changes).
std::string ShownAt(const std::string& mp4, const std::vector<DecodedFrame>& frames, uint64_t refresh) {
  int64_t shownUs = -1;
  for (const DecodedFrame& frame : frames)
    if (frame.us * 1000 <= int64_t(refresh * VgaPeriodNs + VgaPeriodNs / 2)) shownUs = frame.us;
  if (shownUs < 0) return std::string();
  char start[32];
  std::snprintf(start, sizeof start, "%.6f", double(shownUs) / 1e6);
  ChildProcess decoder("/usr/bin/ffmpeg", {"-v", "error", "-ss", start, "-i", mp4, "-frames:v", "1", "-f", "rawvideo",
                                           "-pix_fmt", "rgb24", "pipe:1"}, {});
  if (!decoder.WaitForExit(60000)) return std::string();
  return decoder.Output();
}

// How far the decoded pixels of a rectangle are from a picture's, on average over channels.
double MeanDistance(const std::string& decoded, const std::vector<uint32_t>& picture, int left, int top, int right,
                    int bottom) {
  double total = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      for (int channel = 0; channel < 3; ++channel) {
        size_t i = size_t(y) * 1440 + size_t(x);
        total += std::abs(int((picture[i] >> (16 - 8 * channel)) & 0xFF) - int(uint8_t(decoded[3 * i + size_t(channel)])));
      }
  return total / (3.0 * (right - left) * (bottom - top));
}

std::string Moment(uint64_t refresh) { return std::to_string((refresh * VgaPeriodNs + 999) / 1000) + "us"; }

// The MP4's frames as a player decodes them are the capture tool's pictures at those moments,
// scaled sharp to 1440x1080; H.264's loss and the halved colour resolution of yuv420p leave most
// pixels close and spoil only a few on the edges of coloured dots.
TEST(Recordings, TheMp4sFramesAreTheCaptureToolsPictures) {
  if (!Installed("ffmpeg") || !Installed("ffprobe")) SKIP_FOR_MISSING_TOOL() << "no ffmpeg (Debian's package ffmpeg)";
  std::string mp4 = TempPath("frames.mp4");
  // Refresh k of the card shows the display of that moment, k periods on: the reveal, the title,
  // the info screen twice.
  const uint64_t refreshes[] = {175, 300, 560, 800};
  auto png = [&](uint64_t refresh) { return TempPath("frame_" + std::to_string(refresh) + ".png"); };
  const std::vector<std::string> run = {"--time", "21:00:00.00", "--keys", "5s i 7s x", "--until", "12s"};
  std::vector<std::string> arguments = run;
  arguments.insert(arguments.end(), {"--mp4", mp4});
  for (uint64_t refresh : refreshes) arguments.insert(arguments.end(), {"--png", Moment(refresh) + "=" + png(refresh)});
  Outcome outcome = Capture(arguments);
  ASSERT_EQ(outcome.status, 124) << outcome.errors;
  const std::vector<DecodedFrame> timed = DecodedFrames(mp4);
  const int width = 1440, height = 1080;
  for (uint64_t refresh : refreshes) {
    SCOPED_TRACE("refresh " + std::to_string(refresh));
    std::string error;
    std::vector<uint32_t> expected = ScaledPicture(png(refresh), error);
    ASSERT_TRUE(error.empty()) << error;
    std::string decoded = ShownAt(mp4, timed, refresh);
    ASSERT_EQ(decoded.size(), expected.size() * 3);
    // Most pixels close to their colour, few of another colour altogether (the edges of coloured
    // dots, whose colour yuv420p keeps only for two pixels by two), and each colour of the palette,
    // seen inside its patches, as itself: what a wrong colour matrix would shift.
    size_t close = 0, far = 0;
    std::map<uint32_t, std::array<std::vector<int>, 3>> inside;  // decoded channels by expected colour
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        size_t i = size_t(y) * width + size_t(x);
        int worst = 0;
        for (int channel = 0; channel < 3; ++channel) {
          int want = int((expected[i] >> (16 - 8 * channel)) & 0xFF), got = uint8_t(decoded[3 * i + size_t(channel)]);
          worst = std::max(worst, std::abs(want - got));
        }
        close += worst < 16;
        far += worst >= 64;
        bool patch = x >= 1 && y >= 1 && x < width - 1 && y < height - 1;
        for (int d = -1; patch && d <= 1; ++d)
          patch = expected[i + size_t(d)] == expected[i] && expected[i + size_t(d * width)] == expected[i];
        for (int channel = 0; patch && channel < 3; ++channel)
          inside[expected[i]][size_t(channel)].push_back(uint8_t(decoded[3 * i + size_t(channel)]));
      }
    }
    EXPECT_GT(double(close) / double(expected.size()), 0.95) << "pixels within 16 of their colour";
    EXPECT_LT(double(far) / double(expected.size()), 0.02) << "pixels of another colour altogether";
    int coloursSeen = 0;
    for (auto& [colour, channels] : inside) {
      if (channels[0].size() < 2000) continue;
      ++coloursSeen;
      for (int channel = 0; channel < 3; ++channel) {
        std::vector<int>& values = channels[size_t(channel)];
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        EXPECT_NEAR(values[values.size() / 2], int((colour >> (16 - 8 * channel)) & 0xFF), 4)
            << "colour " << std::hex << colour << ", channel " << channel;
      }
    }
    EXPECT_GE(coloursSeen, 2);
    unlink(png(refresh).c_str());
  }

  // A change shows from the refresh that first shows it, not one before or after: a step of the
  // reveal, where only the cells that changed tell the two pictures apart.
  uint64_t changeRefresh = 0;
  for (const DecodedFrame& frame : timed)
    if (frame.us > 1000000) {
      changeRefresh = uint64_t(std::llround(double(frame.us) * 1000 / double(VgaPeriodNs)));
      break;
    }
  ASSERT_GT(changeRefresh, 0u);
  const std::string before = png(changeRefresh - 1), after = png(changeRefresh);
  arguments = run;
  arguments.insert(arguments.end(), {"--png", Moment(changeRefresh - 1) + "=" + before, "--png",
                                     Moment(changeRefresh) + "=" + after});
  outcome = Capture(arguments);
  ASSERT_EQ(outcome.status, 124) << outcome.errors;
  std::string error;
  std::vector<uint32_t> old = ScaledPicture(before, error), now = ScaledPicture(after, error);
  ASSERT_TRUE(error.empty()) << error;
  int left = width, top = height, right = 0, bottom = 0;  // where the two pictures differ
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (old[size_t(y) * width + size_t(x)] != now[size_t(y) * width + size_t(x)]) {
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
      }
  ASSERT_LT(left, right) << "the pictures of refreshes " << changeRefresh - 1 << " and " << changeRefresh;
  for (uint64_t refresh : {changeRefresh - 1, changeRefresh}) {
    SCOPED_TRACE("refresh " + std::to_string(refresh) + " of a change at " + std::to_string(changeRefresh));
    std::string decoded = ShownAt(mp4, timed, refresh);
    ASSERT_EQ(decoded.size(), old.size() * 3);
    const std::vector<uint32_t>& shown = refresh < changeRefresh ? old : now;
    const std::vector<uint32_t>& other = refresh < changeRefresh ? now : old;
    EXPECT_LT(2 * MeanDistance(decoded, shown, left, top, right, bottom),
              MeanDistance(decoded, other, left, top, right, bottom));
  }
  unlink(before.c_str());
  unlink(after.c_str());
  unlink(mp4.c_str());
}

// A run stopped a moment after a change that no refresh of the card has shown yet: the MP4 ends on
// the picture of the last refresh, held to the stop, as the card showed it.
TEST(Recordings, AnMp4StoppedBeforeTheNextRefreshEndsOnWhatTheLastOneShowed) {
  if (!Installed("ffmpeg") || !Installed("ffprobe")) SKIP_FOR_MISSING_TOOL() << "no ffmpeg (Debian's package ffmpeg)";
  // i at 5.05 s; refresh 354 comes at 5.0509 s, while the info screen is being drawn, and 355
  // would at 5.0652 s.
  const uint64_t lastRefresh = 354;
  std::string mp4 = TempPath("stopped.mp4"), png = TempPath("stopped.png"), later = TempPath("stopped_later.png");
  Outcome outcome = Capture({"--time", "21:00:00.00", "--keys", "5050ms i", "--until", "5055ms", "--mp4", mp4, "--png",
                             Moment(lastRefresh) + "=" + png, "--png", "exit=" + later});
  ASSERT_EQ(outcome.status, 124) << outcome.errors;
  std::string error;
  std::vector<uint32_t> shown = ScaledPicture(png, error), stopped = ScaledPicture(later, error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_NE(shown, stopped) << "the change after the last refresh";
  std::vector<DecodedFrame> frames = DecodedFrames(mp4);
  ASSERT_FALSE(frames.empty());
  std::string decoded = ShownAt(mp4, frames, lastRefresh);
  ASSERT_EQ(decoded.size(), shown.size() * 3);
  EXPECT_LT(2 * MeanDistance(decoded, shown, 0, 0, 1440, 1080), MeanDistance(decoded, stopped, 0, 0, 1440, 1080));
  std::string video = Probe(mp4, "stream=duration");
  EXPECT_NEAR(ProbedNumber(video.substr(0, video.find("duration", video.find("duration") + 1)), "duration"),
              double(lastRefresh + 1) * 0.014268167, 0.000002)
      << "the last refresh's picture, held to the stop\n" << video;
  for (const std::string& path : {mp4, png, later}) unlink(path.c_str());
}

// ffmpeg 5.1 ends with 0 even when it could not write its file, saying so only in its messages:
// an ffmpeg that says anything has failed, and its file does not replace the old one.
TEST(Recordings, AnFfmpegThatSaysAnErrorHasFailedWhateverItsStatus) {
  std::string folder = TempPath("quiet_failure");
  std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "/bin'").c_str());
  {
    std::ofstream script(folder + "/bin/ffmpeg");
    script << "#!/bin/sh\n"
              "# an ffmpeg whose disk is full: half a file, an error, and 0\n"
              "for last; do :; done\n"
              "[ -t 0 ] || cat >/dev/null\n"
              "echo 'half a file' > \"${last#file:}\"\n"
              "echo \"Error writing trailer of ${last#file:}: No space left on device\" >&2\n"
              "exit 0\n";
  }
  chmod((folder + "/bin/ffmpeg").c_str(), 0755);
  std::string mp4 = folder + "/run.mp4";
  { std::ofstream(mp4) << "the old file"; }
  Outcome outcome = Capture(WithRun({"--mp4", mp4}), {"PATH=" + folder + "/bin:/usr/bin:/bin"});
  EXPECT_EQ(outcome.status, 2) << outcome.errors;
  EXPECT_NE(outcome.errors.find("cannot write " + mp4 + ": ffmpeg could not encode the picture"), std::string::npos)
      << outcome.errors;
  EXPECT_NE(outcome.errors.find("No space left on device"), std::string::npos) << outcome.errors;
  EXPECT_EQ(ReadFile(mp4), "the old file");
  std::system(("rm -rf '" + folder + "'").c_str());
}

// Whether a process names text in its command line (ffmpeg names the folder it writes in).
bool AProgramNames(const std::string& text) {
  DIR* processes = opendir("/proc");
  bool found = false;
  while (dirent* entry = processes ? readdir(processes) : nullptr) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    found = found || ReadFile(std::string("/proc/") + entry->d_name + "/cmdline").find(text) != std::string::npos;
  }
  if (processes) closedir(processes);
  return found;
}

// A signal during a long MP4 ends ffmpeg and the capture tool, which dies of that signal; nothing
// begun is left (the files beside the MP4 and the others, the folder of its picture), and the old
// file stays.
TEST(Recordings, ASignalDuringAnMp4LeavesNothingBehind) {
  if (!Installed("ffmpeg")) SKIP_FOR_MISSING_TOOL() << "no ffmpeg (Debian's package ffmpeg)";
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    std::string folder = TempPath("signal"), temporary = TempPath("signal_tmp");
    std::system(("rm -rf '" + folder + "' '" + temporary + "' && mkdir -p '" + folder + "' '" + temporary + "'").c_str());
    std::string mp4 = folder + "/long.mp4";
    { std::ofstream(mp4) << "the old file"; }
    // No key: the title waits, up to the 600 s of --until, far longer than this test.
    // A GIF and a PNG begun beside it, as every file is before the run.
    ChildProcess capture(CAPTURE_TOOL, {"--keys", "", "--mp4", mp4, "--gif", folder + "/long.gif", "--png",
                                        "exit=" + folder + "/last.png"},
                         {"TMPDIR=" + temporary});
    bool encoding = false;
    for (int waited = 0; waited < 20000 && !encoding; waited += 50) {
      usleep(50000);
      encoding = std::system(("ls -d '" + temporary + "'/quorvale-mp4-* >/dev/null 2>&1").c_str()) == 0;
    }
    ASSERT_TRUE(encoding) << "the MP4 under way";
    usleep(300000);
    kill(capture.Pid(), signal);
    ASSERT_TRUE(capture.WaitForExit(20000)) << "ended by the signal";
    EXPECT_TRUE(WIFSIGNALED(capture.WaitStatus()) && WTERMSIG(capture.WaitStatus()) == signal)
        << "status " << capture.WaitStatus() << ": " << capture.Errors();
    EXPECT_EQ(ReadFile(mp4), "the old file");
    EXPECT_EQ(std::system(("test \"$(ls -A '" + folder + "')\" = long.mp4").c_str()), 0) << "beside the MP4";
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + temporary + "')\"").c_str()), 0) << "the picture's folder";
    EXPECT_FALSE(AProgramNames(temporary)) << "the ffmpeg of that run goes on";
  }
}

TEST(Recordings, MistakesAreSaidInOneLineBeforeAnythingIsRecorded) {
  struct Case {
    std::vector<std::string> arguments;
    const char* said;
    std::vector<std::string> environment;
  };
  const std::string missingFolder = "/nonexistent-folder/a.gif";
  const Case cases[] = {
      {{"--gif"}, "--gif needs a value", {}},
      {{"--gif", "4s-2s=a.gif"}, "--gif '4s-2s=a.gif': the stretch ends before it starts", {}},
      {{"--wav", "4x-5s=a.wav"}, "--wav '4x-5s=a.wav': expected FROM-TO=FILE", {}},
      {{"--mp4", "1s-=a.mp4"}, "--mp4 '1s-=a.mp4': expected FROM-TO=FILE", {}},
      {{"--gif", missingFolder}, "cannot write /nonexistent-folder/a.gif: No such file or directory", {}},
      {{"--mp4", TempPath("never.mp4")}, "--mp4 needs ffmpeg, which is not installed", {"PATH=/nonexistent-folder"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"--events", "-"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    Outcome outcome = Capture(arguments, c.environment);
    std::string name = c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : "");
    EXPECT_EQ(outcome.status, 2) << name;
    EXPECT_NE(outcome.errors.find(c.said), std::string::npos) << name << ": " << outcome.errors;
    EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << name << ": " << outcome.errors;
    EXPECT_EQ(outcome.output, "") << "the machine never started: " << name;
  }
  // A stretch that starts after the run has ended: said once the run is over.
  Outcome late = Capture(WithRun({"--gif", "20s-30s=" + TempPath("late.gif")}));
  EXPECT_EQ(late.status, 2);
  EXPECT_NE(late.errors.find("before the recording's start"), std::string::npos) << late.errors;
  unlink(TempPath("late.gif").c_str());
}

TEST(Recordings, ARequestIsAFileOrAStretchAndAFile) {
  struct Case {
    const char* text;
    bool ok;
    uint64_t fromUs;
    int64_t toUs;  // -1: the run's end
    const char* path;
  };
  const Case cases[] = {
      {"run.gif", true, 0, -1, "run.gif"},
      {"2s-4.5s=title.gif", true, 2000000, 4500000, "title.gif"},
      {"1.5s-exit=end.wav", true, 1500000, -1, "end.wav"},
      {"a=b.gif", true, 0, -1, "a=b.gif"},
      {"250ms-1s=dir/x.mp4", true, 250000, 1000000, "dir/x.mp4"},
      {"2s-2s=x.gif", false, 0, 0, ""},
      {"2s-4s=", false, 0, 0, ""},
      {"-4s=x.gif", false, 0, 0, ""},
      {"", false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    std::string error;
    auto request = ParseRecordingRequest(RecordingRequest::Kind::Gif, c.text, error);
    ASSERT_EQ(request.has_value(), c.ok) << c.text << ": " << error;
    if (!c.ok) continue;
    EXPECT_EQ(request->fromUs, c.fromUs) << c.text;
    EXPECT_EQ(request->toUs ? int64_t(*request->toUs) : -1, c.toUs) << c.text;
    EXPECT_EQ(request->path, c.path) << c.text;
  }
}

}  // namespace
