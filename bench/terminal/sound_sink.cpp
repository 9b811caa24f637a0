#include "sound_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "tests/support/speaker_clicks.h"

namespace {

const int BytesPerSecond = 48000 * 2;
const auto Tick = std::chrono::milliseconds(5);
const size_t PipeBytes = 4096;  // 43 ms of samples: the device's writes wait for room

}  // namespace

SoundSink::SoundSink(const std::string& fifoPath) : path_(fifoPath) {
  unlink(path_.c_str());
  if (mkfifo(path_.c_str(), 0600) != 0) return;
  fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return;
  fcntl(fd_, F_SETPIPE_SZ, int(PipeBytes));
  reader_ = std::thread([this] { Read(); });
}

SoundSink::~SoundSink() {
  Finish();
  if (fd_ >= 0) close(fd_);
  unlink(path_.c_str());
}

std::vector<int16_t> SoundSink::Finish() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
  std::vector<int16_t> samples(bytes_.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(bytes_[2 * i] | (bytes_[2 * i + 1] << 8));
  return samples;
}

// Every 5 ms, 5 ms of samples at most; what was not there is not owed beyond a pipe's worth.
void SoundSink::Read() {
  std::vector<uint8_t> piece(PipeBytes);
  size_t allowance = 0;
  auto next = std::chrono::steady_clock::now();
  while (!stop_) {
    next += Tick;
    std::this_thread::sleep_until(next);
    allowance = std::min(PipeBytes, allowance + size_t(BytesPerSecond / 200));
    ssize_t got = read(fd_, piece.data(), allowance);
    if (got <= 0) continue;
    bytes_.insert(bytes_.end(), piece.begin(), piece.begin() + got);
    allowance -= size_t(got);
  }
}

std::string AlsaFileConfiguration(const std::string& path) {
  return "pcm.!default {\n"
         "  type file\n"
         "  slave.pcm { type null }\n"
         "  file \"" + path + "\"\n"
         "  format \"raw\"\n"
         "}\n";
}

bool ClickFigures::Right() const {
  return revealClicks == 79 && std::fabs(shortestMs - 20) <= 0.1 && std::fabs(longestMs - 20) <= 0.1 &&
         std::fabs(closestMs - 50) <= 0.1 && std::fabs(farthestMs - 50) <= 0.1 && std::fabs(lowestHz - 500) <= 2 &&
         std::fabs(highestHz - 500) <= 2;
}

ClickFigures MeasureClicks(const std::vector<int16_t>& samples, int rate) {
  std::vector<SpeakerClick> clicks = ClicksInSamples(samples, rate);
  ClickFigures figures;
  figures.soundCount = clicks.size();
  if (clicks.empty()) return figures;
  figures.revealClicks = 1;
  figures.shortestMs = figures.longestMs = clicks[0].lengthMs;
  figures.lowestHz = figures.highestHz = clicks[0].hertz;
  figures.closestMs = 1e9;
  for (size_t i = 1; i < clicks.size(); ++i) {
    double apartMs = clicks[i].startMs - clicks[i - 1].startMs;
    if (apartMs >= 200) break;
    ++figures.revealClicks;
    figures.shortestMs = std::min(figures.shortestMs, clicks[i].lengthMs);
    figures.longestMs = std::max(figures.longestMs, clicks[i].lengthMs);
    figures.closestMs = std::min(figures.closestMs, apartMs);
    figures.farthestMs = std::max(figures.farthestMs, apartMs);
    figures.lowestHz = std::min(figures.lowestHz, clicks[i].hertz);
    figures.highestHz = std::max(figures.highestHz, clicks[i].hertz);
  }
  if (figures.revealClicks == 1) figures.closestMs = 0;
  return figures;
}
