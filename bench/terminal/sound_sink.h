// A sound card of the bench's own: a FIFO that quorvale's audio device writes into (ALSA's file
// plugin, or SDL's disk driver), read back at 48 kHz of 16-bit mono samples from a small pipe, so
// that the device waits for room as it would for a real card, and what it played is kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class SoundSink {
 public:
  explicit SoundSink(const std::string& fifoPath);
  ~SoundSink();
  SoundSink(const SoundSink&) = delete;
  SoundSink& operator=(const SoundSink&) = delete;

  bool Ready() const { return fd_ >= 0; }
  // Stops reading; the samples read so far.
  std::vector<int16_t> Finish();

 private:
  void Read();

  std::string path_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::vector<uint8_t> bytes_;
  std::thread reader_;
};

// An ALSA configuration whose default PCM writes its samples, raw, into path, through a null device.
std::string AlsaFileConfiguration(const std::string& path);

// The stretches of sound in the samples, and what the reveal's clicks are checked against: 79 of
// 20 ms, 50 ms apart, at 500 Hz.
struct ClickFigures {
  size_t soundCount = 0;      // stretches of sound in the whole run
  size_t revealClicks = 0;    // of the first sequence: clicks less than 200 ms apart
  double shortestMs = 0, longestMs = 0, closestMs = 0, farthestMs = 0;
  double lowestHz = 0, highestHz = 0;
  bool Right() const;
};

ClickFigures MeasureClicks(const std::vector<int16_t>& samples, int rate);
