// The picture and the sound as an MP4 that a person can post, through Debian's ffmpeg: a frame for
// each change of what the card shows, at the time of the card's refresh that first shows it (a
// variable frame rate, as the GIF has), so that no change is lost and each is held its true time;
// each frame scaled sharp to 1440x1080, the 4:3 of a monitor at the height sites show best; the
// speaker from the same WAV the capture tool writes. H.264 in yuv420p (BT.709) and AAC, as players
// and sites take it. The picture is encoded while the machine runs, into a temporary folder; the
// sound is added at the end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/files/output_file.h"
#include "host/pictures/page_raster.h"
#include "host/pictures/picture_changes.h"
#include "host/pictures/sharp_scale.h"
#include "host/recording/ffmpeg_process.h"
#include "host/recording/picture_sink.h"
#include "host/recording/yuv420_frame.h"

class Mp4Writer : public PictureSink {
 public:
  static constexpr int Width = 1440, Height = 1080;

  // Into file, which End commits. Nothing, with error, when ffmpeg is not installed or does not start.
  static std::unique_ptr<Mp4Writer> Open(OutputFile& file, uint64_t framePeriodNs, std::string& error);
  ~Mp4Writer() override;

  void Begin(const DisplayState& display) override;
  void Refresh(const DisplayState& display, uint64_t atNs, int refreshes) override;
  bool End(const RecordingEnd& end, std::string& error) override;

 private:
  Mp4Writer(OutputFile& file, const std::string& folder, uint64_t framePeriodNs)
      : file_(file), folder_(folder), framePeriodNs_(framePeriodNs) {}
  static std::vector<std::string> EncoderArguments(uint64_t framePeriodNs, const std::string& videoPath);
  static std::vector<std::string> MuxerArguments(const std::string& videoPath, const std::string& soundPath,
                                                 const std::string& outputPath);
  void Take(const DisplayState& display, const PictureChange& change);
  void WriteFrame(uint64_t refresh);

  OutputFile& file_;
  std::string folder_;  // for the picture and the sound until they are put together
  uint64_t framePeriodNs_;
  uint64_t nextRefresh_ = 0;   // the card's refresh, from the recording's start, that shows the next display given
  int64_t lastWritten_ = -1;   // the refresh of the last frame written
  bool pending_ = false;       // frame_ holds a change not yet written, shown from nextRefresh_ on
  FfmpegProcess encoder_;
  bool failed_ = false;
  PictureTracker tracker_;
  Raster raster_;
  SharpScaler scaler_;
  std::vector<uint32_t> frame_;  // the picture scaled, in RGB
  Yuv420Frame yuv_{Width, Height};
  Yuv420Frame beforeEnd_{0, 0};  // the frame before the page left at the end
};
