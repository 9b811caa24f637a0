#include "host/recording/mp4_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "host/recording/wav_writer.h"

namespace {

std::string VideoPath(const std::string& folder) { return folder + "/picture.mkv"; }
std::string SoundPath(const std::string& folder) { return folder + "/sound.wav"; }

std::string TemporaryFolder(std::string& error) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorvale-mp4-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    error = "no temporary folder for the MP4 in " + pattern.substr(0, pattern.rfind('/'));
    return std::string();
  }
  return pattern;
}

}  // namespace

std::unique_ptr<Mp4Writer> Mp4Writer::Open(const std::string& path, uint64_t framePeriodNs, std::string& error) {
  if (!FfmpegInstalled()) {
    error = "--mp4 needs ffmpeg, which is not installed (Debian's package ffmpeg)";
    return nullptr;
  }
  std::string folder = TemporaryFolder(error);
  if (folder.empty()) return nullptr;
  std::unique_ptr<Mp4Writer> writer(new Mp4Writer(path, folder, framePeriodNs));
  // The card's refresh as an exact fraction: a frame for each one it shows.
  std::string rate = "1000000000/" + std::to_string(framePeriodNs);
  std::string size = std::to_string(Width) + "x" + std::to_string(Height);
  if (!writer->encoder_.Start({"-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr0",
                               "-video_size", size, "-framerate", rate, "-i", "pipe:0", "-c:v", "libx264",
                               "-preset", "veryfast", "-tune", "animation", "-crf", "18", "-pix_fmt", "yuv420p",
                               VideoPath(folder)},
                              true, error))
    return nullptr;
  writer->frame_.assign(size_t(Width) * Height, 0);
  return writer;
}

Mp4Writer::~Mp4Writer() {
  std::string ignored;
  encoder_.Finish(ignored);
  unlink(VideoPath(folder_).c_str());
  unlink(SoundPath(folder_).c_str());
  rmdir(folder_.c_str());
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
    error = path_ + ": ffmpeg could not encode the picture" + (why.empty() ? std::string() : " (" + why + ")");
    return false;
  }
  if (!WriteSpeakerWav(SoundPath(folder_), *end.speaker, end.fromNs, end.fromNs + end.atNs, error)) return false;
  FfmpegProcess muxer;
  if (!muxer.Start({"-hide_banner", "-loglevel", "error", "-y", "-i", VideoPath(folder_), "-i", SoundPath(folder_),
                    "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac", "-b:a", "128k", "-movflags",
                    "+faststart", path_},
                   false, error) ||
      !muxer.Finish(why)) {
    error = path_ + ": ffmpeg could not put the picture and the sound together" +
            (why.empty() ? std::string() : " (" + why + ")");
    return false;
  }
  return true;
}
