#include "host/recording/mp4_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "host/files/left_behind_on_signal.h"
#include "host/recording/wav_writer.h"
#include "host/text/message_text.h"

namespace {

std::string VideoPath(const std::string& folder) { return folder + "/picture.nut"; }
std::string SoundPath(const std::string& folder) { return folder + "/sound.wav"; }
std::string MessagesPath(const std::string& folder) { return folder + "/ffmpeg-messages.txt"; }
// ffmpeg reads a name with a colon in it as a protocol's: a file is always said to be one.
std::string FileUrl(const std::string& path) { return "file:" + path; }

std::string TemporaryFolder(std::string& error) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorvale-mp4-XXXXXX";
  SignalsHeld held;
  if (!mkdtemp(pattern.data())) {
    error = "no temporary folder for the MP4 in " + QuotedForMessage(pattern.substr(0, pattern.rfind('/')));
    return std::string();
  }
  RemoveOnSignal(pattern);
  RemoveOnSignal(VideoPath(pattern));
  RemoveOnSignal(SoundPath(pattern));
  RemoveOnSignal(MessagesPath(pattern));
  return pattern;
}

uint64_t GreatestCommonDivisor(uint64_t a, uint64_t b) { return b == 0 ? a : GreatestCommonDivisor(b, a % b); }

}  // namespace

std::unique_ptr<Mp4Writer> Mp4Writer::Open(OutputFile& file, uint64_t framePeriodNs, std::string& error) {
  if (!FfmpegInstalled()) {
    error = "--mp4 needs ffmpeg, which is not installed (Debian's package ffmpeg)";
    return nullptr;
  }
  std::string folder = TemporaryFolder(error);
  if (folder.empty()) return nullptr;
  std::unique_ptr<Mp4Writer> writer(new Mp4Writer(file, folder, framePeriodNs));
  if (!writer->encoder_.Start(EncoderArguments(framePeriodNs, VideoPath(folder)), true, MessagesPath(folder), error))
    return nullptr;
  writer->frame_.assign(size_t(Width) * Height, 0);
  return writer;
}

std::vector<std::string> Mp4Writer::EncoderArguments(uint64_t framePeriodNs, const std::string& videoPath) {
  // The card's refresh as an exact fraction: a frame for each one it shows.
  std::string rate = "1000000000/" + std::to_string(framePeriodNs);
  std::string size = std::to_string(Width) + "x" + std::to_string(Height);
  std::string tenSeconds = std::to_string(10000000000 / framePeriodNs);
  return {"-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr0", "-video_size", size,
          "-framerate", rate, "-i", "pipe:0",
          // The colours converted and labelled as HD video's (BT.709), which is what players assume
          // of a picture this size: the palette comes out as the card shows it.
          "-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-colorspace", "bt709",
          "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
          // Flat colours that mostly stand still: x264's tuning for drawn pictures, a key frame every
          // 10 s (each costs as much as seconds of the rest), few frames looked ahead and two threads,
          // which hold the encoder's memory to a fraction of what a frame on every core takes.
          "-c:v", "libx264", "-preset", "veryfast", "-tune", "animation", "-crf", "19", "-g", tenSeconds, "-bf", "3",
          "-rc-lookahead", "5", "-threads", "2", "-x264-params", "sync-lookahead=2", FileUrl(videoPath)};
}

std::vector<std::string> Mp4Writer::MuxerArguments(uint64_t framePeriodNs, const std::string& videoPath,
                                                   const std::string& soundPath, const std::string& outputPath) {
  // The MP4's clock ticks in the card's frame period exactly, so that the picture keeps to the
  // sound over any length.
  std::string timescale = std::to_string(1000000000 / GreatestCommonDivisor(1000000000, framePeriodNs));
  return {"-hide_banner", "-loglevel", "error", "-y", "-i", FileUrl(videoPath), "-i", FileUrl(soundPath),
          "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac", "-b:a", "64k", "-video_track_timescale",
          timescale, "-movflags", "+faststart", "-f", "mp4", FileUrl(outputPath)};
}

Mp4Writer::~Mp4Writer() {
  std::string ignored;
  encoder_.Finish(ignored);
  for (const std::string& path : {VideoPath(folder_), SoundPath(folder_), MessagesPath(folder_)}) {
    unlink(path.c_str());
    KeepOnSignal(path);
  }
  rmdir(folder_.c_str());
  KeepOnSignal(folder_);
}

void Mp4Writer::Begin(const DisplayState& display) {
  Take(display, tracker_.Update(display));
  WriteFrames(1);
}

void Mp4Writer::Refresh(const DisplayState& display, uint64_t, int refreshes) {
  PictureChange change = tracker_.Update(display);
  if (change.Any()) Take(display, change);
  WriteFrames(refreshes);
}

void Mp4Writer::Take(const DisplayState& display, const PictureChange& change) {
  if (change.whole) {
    raster_ = DrawDisplay(display);
    if (raster_.width != scaler_.SourceWidth() || raster_.height != scaler_.SourceHeight())
      scaler_ = SharpScaler(raster_.width, raster_.height, Width, Height);
    scaler_.Scale(raster_, 0, Height, frame_.data(), Width);
    return;
  }
  RedrawRows(display, change.firstRow, change.lastRow, raster_);
  SharpScaler::Reach rows = scaler_.RowsReached(
      change.firstRow * display.glyphHeight, std::min((change.lastRow + 1) * display.glyphHeight, raster_.height));
  SharpScaler::Reach columns =
      scaler_.ColumnsReached(change.firstColumn * display.cellWidth, (change.lastColumn + 1) * display.cellWidth);
  scaler_.Scale(raster_, rows, columns, frame_.data() + size_t(rows.first) * Width, Width);
}

void Mp4Writer::WriteFrames(int count) {
  for (int i = 0; i < count && !failed_; ++i) {
    failed_ = !encoder_.Write(frame_.data(), frame_.size() * sizeof frame_[0]);
    ++framesWritten_;
  }
}

bool Mp4Writer::End(const RecordingEnd& end, std::string& error) {
  const uint64_t frames = (end.atNs + framePeriodNs_ - 1) / framePeriodNs_;  // the frames that end covers
  if (frames > framesWritten_) WriteFrames(int(frames - framesWritten_));
  std::string why;
  bool encoded = encoder_.Finish(why) && !failed_;
  if (!encoded) {
    file_.Fail("ffmpeg could not encode the picture" + (why.empty() ? std::string() : " (" + why + ")"));
    return file_.Commit(error);
  }
  OutputFile sound;
  std::string soundError;
  if (!sound.Begin(SoundPath(folder_), soundError) ||
      !WriteSpeakerWav(sound, *end.speaker, end.fromNs, end.fromNs + end.atNs, soundError)) {
    file_.Fail(soundError.substr(soundError.find(' ', sizeof "cannot") + 1));  // the sound file: the reason
    return file_.Commit(error);
  }
  FfmpegProcess muxer;
  if (!muxer.Start(MuxerArguments(framePeriodNs_, VideoPath(folder_), SoundPath(folder_), file_.WritingPath()), false,
                   MessagesPath(folder_), why) ||
      !muxer.Finish(why))
    file_.Fail("ffmpeg could not put the picture and the sound together" + (why.empty() ? "" : " (" + why + ")"));
  return file_.Commit(error);
}
