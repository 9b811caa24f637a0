#include "host/recording/gif_writer.h"
#include "host/text/message_text.h"

#include <algorithm>
#include <cstring>

namespace {

const int LongestDelayCs = 65535;  // what a frame's delay can hold

int64_t Centiseconds(uint64_t ns) { return int64_t((ns + 5000000) / 10000000); }

int WriteToFile(GifFileType* gif, const GifByteType* bytes, int size) {
  return static_cast<OutputFile*>(gif->UserData)->Write(bytes, size_t(size)) ? size : 0;
}

}  // namespace

std::unique_ptr<GifWriter> GifWriter::Open(OutputFile& file, std::string& error) {
  int code = 0;
  GifFileType* gif = EGifOpen(&file, WriteToFile, &code);
  if (!gif) {
    error = "cannot write " + QuotedForMessage(file.Path()) + ": " + GifErrorString(code);
    return nullptr;
  }
  EGifSetGifVersion(gif, true);
  return std::unique_ptr<GifWriter>(new GifWriter(gif, file));
}

GifWriter::~GifWriter() {
  if (gif_) EGifCloseFile(gif_, nullptr);
}

void GifWriter::Begin(const DisplayState& display) {
  current_ = DrawDisplay(display);
  tracker_.Update(display);
  shown_ = current_;
  std::fill(shown_.indices.begin(), shown_.indices.end(), uint8_t(0xFF));  // nothing shown yet
  dirtyFirst_ = 0;
  dirtyEnd_ = current_.height;
  GifColorType colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = {VgaPalette[i].red, VgaPalette[i].green, VgaPalette[i].blue};
  ColorMapObject* map = GifMakeMapObject(16, colours);
  failed_ = !map || EGifPutScreenDesc(gif_, current_.width, current_.height, 4, 0, map) != GIF_OK;
  GifFreeMapObject(map);
  // Played over and over, as an animation posted anywhere is.
  static const GifByteType Looping[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType Forever[] = {1, 0, 0};
  if (!failed_)
    failed_ = EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
              EGifPutExtensionBlock(gif_, sizeof Looping, Looping) != GIF_OK ||
              EGifPutExtensionBlock(gif_, sizeof Forever, Forever) != GIF_OK ||
              EGifPutExtensionTrailer(gif_) != GIF_OK;
  pendingCs_ = 0;
}

void GifWriter::Take(const DisplayState& display, const PictureChange& change) {
  int firstLine = 0, endLine = current_.height;
  if (change.whole) {
    Raster drawn = DrawDisplay(display);
    if (drawn.width == current_.width && drawn.height == current_.height) {
      current_ = std::move(drawn);
    } else {  // another size: the GIF keeps its own, the picture is cut to it or padded
      std::fill(current_.indices.begin(), current_.indices.end(), uint8_t(0));
      for (int y = 0; y < std::min(drawn.height, current_.height); ++y)
        std::memcpy(&current_.indices[size_t(y) * current_.width], &drawn.indices[size_t(y) * drawn.width],
                    size_t(std::min(drawn.width, current_.width)));
    }
  } else {
    RedrawRows(display, change.firstRow, change.lastRow, current_);
    firstLine = change.firstRow * display.glyphHeight;
    endLine = std::min((change.lastRow + 1) * display.glyphHeight, current_.height);
  }
  if (dirtyEnd_ <= dirtyFirst_) {
    dirtyFirst_ = firstLine;
    dirtyEnd_ = endLine;
  } else {
    dirtyFirst_ = std::min(dirtyFirst_, firstLine);
    dirtyEnd_ = std::max(dirtyEnd_, endLine);
  }
}

void GifWriter::Refresh(const DisplayState& display, uint64_t atNs, int) {
  PictureChange change = tracker_.Update(display);
  if (!change.Any()) return;
  int64_t startCs = Centiseconds(atNs);
  if (startCs - pendingCs_ >= ShortestDelayCs) {
    WritePending(startCs - pendingCs_);
    pendingCs_ = startCs;
  }
  Take(display, change);
}

void GifWriter::WritePending(int64_t delayCs) {
  // The rectangle in which current_ differs from what is shown.
  int top = -1, bottom = -1, left = current_.width, right = -1;
  for (int y = dirtyFirst_; y < dirtyEnd_; ++y) {
    const uint8_t* now = &current_.indices[size_t(y) * current_.width];
    const uint8_t* before = &shown_.indices[size_t(y) * current_.width];
    if (std::memcmp(now, before, size_t(current_.width)) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    int x = 0;
    while (now[x] == before[x]) ++x;
    left = std::min(left, x);
    x = current_.width - 1;
    while (now[x] == before[x]) --x;
    right = std::max(right, x);
  }
  if (top < 0) top = bottom = left = right = 0;  // the same picture again: a pixel carries the time
  int first = int(std::min<int64_t>(delayCs, LongestDelayCs));
  WriteImage(left, top, right - left + 1, bottom - top + 1, first);
  for (int64_t remaining = delayCs - first; remaining > 0; remaining -= LongestDelayCs)
    WriteImage(0, 0, 1, 1, int(std::min<int64_t>(remaining, LongestDelayCs)));
  dirtyFirst_ = dirtyEnd_ = 0;
}

void GifWriter::WriteImage(int left, int top, int width, int height, int delayCs) {
  if (failed_) return;
  GraphicsControlBlock control;
  control.DisposalMode = DISPOSE_DO_NOT;  // each frame is drawn over the ones before
  control.UserInputFlag = false;
  control.DelayTime = delayCs;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  failed_ = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) != GIF_OK ||
            EGifPutImageDesc(gif_, left, top, width, height, false, nullptr) != GIF_OK;
  for (int y = top; !failed_ && y < top + height; ++y) {
    GifByteType* line = &current_.indices[size_t(y) * current_.width + size_t(left)];
    failed_ = EGifPutLine(gif_, line, width) != GIF_OK;
    std::memcpy(&shown_.indices[size_t(y) * current_.width + size_t(left)], line, size_t(width));
  }
}

bool GifWriter::End(const RecordingEnd& end, std::string& error) {
  WritePending(std::max<int64_t>(Centiseconds(end.atNs) - pendingCs_, ShortestDelayCs));
  int earlier = gif_->Error, code = 0;
  bool closed = EGifCloseFile(gif_, &code) == GIF_OK;
  gif_ = nullptr;
  // A failed write has its reason in the file already; this one is giflib's own.
  if (failed_ || !closed) file_.Fail(std::string("giflib: ") + GifErrorString(failed_ ? earlier : code));
  return file_.Commit(error);
}
