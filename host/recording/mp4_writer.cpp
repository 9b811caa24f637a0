#include "host/recording/mp4_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "host/files/left_behind_on_signal.h"
#include "host/recording/timed_frames.h"
#include "host/recording/wav_writer.h"
#include "host/text/message_text.h"

namespace {

std::string VideoPath(const std::string& folder) { return folder + "/picture.mp4"; }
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

// The MP4's clock: a frame's time within half a microsecond of its refresh, so that the picture
// keeps to the sound over any length. (A clock in nanoseconds would be exact, but an MP4 holds a
// frame's length in 31 bits of its clock: 2.1 s.)
const char MicrosecondTimescale[] = "1000000";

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
  std::string header = TimedFramesHeader(Width, Height, framePeriodNs);
  writer->failed_ = !writer->encoder_.Write(header.data(), header.size());
  return writer;
}

std::vector<std::string> Mp4Writer::EncoderArguments(uint64_t framePeriodNs, const std::string& videoPath) {
  // Each frame's time is a whole number of the card's refreshes: counted in them, exactly.
  std::string refresh = std::to_string(framePeriodNs) + ":1000000000";
  return {"-hide_banner", "-loglevel", "error", "-y", "-f", "matroska", "-i", "pipe:0", "-fps_mode", "passthrough",
          "-enc_time_base", refresh,
          // The colours as HD video's (BT.709), which is what players assume of a picture this size,
          // and labelled so: the palette comes out as the card shows it.
          "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
          // Flat colours, a frame only where they change: x264's tuning for drawn pictures at CRF 21, a
          // key frame every 10 s (each costs as much as seconds of the rest), the frames in their own
          // order and none looked ahead (there is nothing between two changes to gain from), rate
          // control as if every frame lasted one refresh (by their true lengths it spends a third
          // more on the same pictures), two threads on slices of each frame, which keep the
          // encoder's memory near one frame's (bench_recordings has the figures).
          "-c:v", "libx264", "-preset", "veryfast", "-tune", "animation", "-crf", "21", "-force_key_frames",
          "expr:gte(t,n_forced*10)", "-bf", "0", "-rc-lookahead", "0", "-threads", "2", "-x264-params",
          "sliced-threads=1:mbtree=0:force-cfr=1:weightp=0", "-video_track_timescale", MicrosecondTimescale, "-f",
          "mp4", FileUrl(videoPath)};
}

std::vector<std::string> Mp4Writer::MuxerArguments(const std::string& videoPath, const std::string& soundPath,
                                                   const std::string& outputPath) {
  return {"-hide_banner", "-loglevel", "error", "-y", "-i", FileUrl(videoPath), "-i", FileUrl(soundPath),
          "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac", "-b:a", "64k", "-video_track_timescale",
          MicrosecondTimescale, "-movflags", "+faststart", "-f", "mp4", FileUrl(outputPath)};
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
  WriteFrame(0);
  nextRefresh_ = 1;
}

void Mp4Writer::Refresh(const DisplayState& display, uint64_t, int refreshes) {
  PictureChange change = tracker_.Update(display);
  if (change.Any()) {
    // The page left at the end, which no refresh shows yet: the recording may end before one does,
    // and then the picture before it is the one that lasts to the end.
    if (refreshes == 0) beforeEnd_ = yuv_;
    Take(display, change);
    pending_ = true;
  }
  if (refreshes == 0) return;
  if (pending_) WriteFrame(nextRefresh_);
  nextRefresh_ += uint64_t(refreshes);
}

void Mp4Writer::Take(const DisplayState& display, const PictureChange& change) {
  if (change.whole) {
    raster_ = DrawDisplay(display);
    if (raster_.width != scaler_.SourceWidth() || raster_.height != scaler_.SourceHeight())
      scaler_ = SharpScaler(raster_.width, raster_.height, Width, Height);
    scaler_.Scale(raster_, 0, Height, frame_.data(), Width);
    yuv_.Convert(frame_.data(), Width, 0, 0, Width, Height);
    return;
  }
  RedrawRows(display, change.firstRow, change.lastRow, raster_);
  SharpScaler::Reach rows = scaler_.RowsReached(
      change.firstRow * display.glyphHeight, std::min((change.lastRow + 1) * display.glyphHeight, raster_.height));
  SharpScaler::Reach columns =
      scaler_.ColumnsReached(change.firstColumn * display.cellWidth, (change.lastColumn + 1) * display.cellWidth);
  scaler_.Scale(raster_, rows, columns, frame_.data() + size_t(rows.first) * Width, Width);
  yuv_.Convert(frame_.data(), Width, columns.first, rows.first, columns.end, rows.end);
}

void Mp4Writer::WriteFrame(uint64_t refresh) {
  std::string lead = TimedFrameLead(refresh * framePeriodNs_, yuv_.Size());
  if (!failed_) failed_ = !encoder_.Write(lead.data(), lead.size()) || !encoder_.Write(yuv_.Bytes(), yuv_.Size());
  lastWritten_ = int64_t(refresh);
  pending_ = false;
}

bool Mp4Writer::End(const RecordingEnd& end, std::string& error) {
  // The refreshes the end covers; the last frame lasts one refresh, so the picture lasts all of them.
  const uint64_t refreshes = std::max<uint64_t>((end.atNs + framePeriodNs_ - 1) / framePeriodNs_, 1);
  if (pending_ && nextRefresh_ < refreshes) WriteFrame(nextRefresh_);
  if (pending_) std::swap(yuv_, beforeEnd_);
  if (lastWritten_ < int64_t(refreshes) - 1) WriteFrame(refreshes - 1);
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
  if (!muxer.Start(MuxerArguments(VideoPath(folder_), SoundPath(folder_), file_.WritingPath()), false,
                   MessagesPath(folder_), why) ||
      !muxer.Finish(why))
    file_.Fail("ffmpeg could not put the picture and the sound together" + (why.empty() ? "" : " (" + why + ")"));
  return file_.Commit(error);
}
