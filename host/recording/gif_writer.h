// The picture as an animated GIF through giflib: a frame for each change of what the display shows
// (blink and cursor phases included), each held for its true time. The 16 colours are the palette;
// a frame holds only the rectangle that changed. Delays are whole centiseconds counted from the
// start, so they never drift: a 12 s run plays in 12 s. A change that would be shown for less than
// 2 cs (which browsers stretch to 10) is shown in place of the one before it, from its start.
#pragma once

#include <gif_lib.h>

#include <memory>
#include <string>

#include "host/files/output_file.h"
#include "host/pictures/page_raster.h"
#include "host/pictures/picture_changes.h"
#include "host/recording/picture_sink.h"

class GifWriter : public PictureSink {
 public:
  static constexpr int ShortestDelayCs = 2;

  // Into file, which End commits. Nothing, with error, when giflib cannot start.
  static std::unique_ptr<GifWriter> Open(OutputFile& file, std::string& error);
  ~GifWriter() override;

  void Begin(const DisplayState& display) override;
  void Refresh(const DisplayState& display, uint64_t atNs, int refreshes) override;
  bool End(const RecordingEnd& end, std::string& error) override;

 private:
  GifWriter(GifFileType* gif, OutputFile& file) : gif_(gif), file_(file) {}
  void Take(const DisplayState& display, const PictureChange& change);  // into current_
  void WritePending(int64_t delayCs);
  void WriteImage(int left, int top, int width, int height, int delayCs);

  GifFileType* gif_;
  OutputFile& file_;
  bool failed_ = false;
  PictureTracker tracker_;
  Raster current_;   // the picture of the frame not yet written
  Raster shown_;     // what the frames written so far show
  int dirtyFirst_ = 0, dirtyEnd_ = 0;  // lines where current_ may differ from shown_
  int64_t pendingCs_ = 0;              // when the frame not yet written starts
};
