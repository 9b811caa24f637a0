// The picture and the sound as an MP4 that a person can post, through Debian's ffmpeg: every
// frame the card shows, at its own refresh rate (70.09 a second on VGA), so that no change is lost
// and each is held its true time; each frame scaled sharp to 1440x1080, the 4:3 of a monitor; the
// speaker from the same WAV the capture tool writes. H.264 in yuv420p and AAC, as players and
// sites take it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/common/page_raster.h"
#include "host/common/picture_changes.h"
#include "host/common/sharp_scale.h"
#include "host/recording/ffmpeg_process.h"
#include "host/recording/picture_sink.h"

class Mp4Writer : public PictureSink {
 public:
  static constexpr int Width = 1440, Height = 1080;

  // Nothing, with error, when ffmpeg is not installed or does not start.
  static std::unique_ptr<Mp4Writer> Open(const std::string& path, uint64_t framePeriodNs, std::string& error);
  ~Mp4Writer() override;

  void Begin(const DisplayState& display) override;
  void Refresh(const DisplayState& display, uint64_t atNs, int refreshes) override;
  bool End(const RecordingEnd& end, std::string& error) override;

 private:
  Mp4Writer(const std::string& path, const std::string& folder, uint64_t framePeriodNs)
      : path_(path), folder_(folder), framePeriodNs_(framePeriodNs) {}
  void Take(const DisplayState& display, const PictureChange& change);
  void WriteFrames(int count);

  std::string path_, folder_;  // folder_: for the picture and the sound until they are put together
  uint64_t framePeriodNs_;
  uint64_t framesWritten_ = 0;
  FfmpegProcess encoder_;
  bool failed_ = false;
  PictureTracker tracker_;
  Raster raster_;
  SharpScaler scaler_;
  std::vector<uint32_t> frame_;
};
