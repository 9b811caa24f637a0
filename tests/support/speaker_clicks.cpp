#include "tests/support/speaker_clicks.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tests/support/read_file.h"

namespace {

uint32_t Little(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | uint8_t(bytes[at + size_t(i)]);
  return value;
}

}  // namespace

std::vector<SpeakerClick> ClicksInRecording(const std::string& wavFile, std::string& error) {
  std::string wav = ReadFile(wavFile);
  if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) {
    error = wavFile + " is no WAV file";
    return {};
  }
  uint32_t rate = 0, channels = 0, bits = 0;
  size_t data = 0, dataBytes = 0;
  for (size_t at = 12; at + 8 <= wav.size();) {
    uint32_t size = Little(wav, at + 4, 4);
    if (wav.compare(at, 4, "fmt ") == 0 && at + 24 <= wav.size()) {
      channels = Little(wav, at + 10, 2);
      rate = Little(wav, at + 12, 4);
      bits = Little(wav, at + 22, 2);
    } else if (wav.compare(at, 4, "data") == 0) {
      data = at + 8;
      dataBytes = std::min<size_t>(size, wav.size() - data);
      break;
    }
    at += 8 + size + (size & 1);
  }
  if (bits != 16 || channels == 0 || rate == 0 || data == 0) {
    error = wavFile + " is not 16-bit PCM";
    return {};
  }
  size_t frame = 2 * channels, frames = dataBytes / frame;
  std::vector<int16_t> samples(frames);  // the first channel
  for (size_t i = 0; i < frames; ++i) samples[i] = int16_t(Little(wav, data + i * frame, 2));
  return ClicksInSamples(samples, int(rate));
}

std::vector<SpeakerClick> ClicksInSamples(const std::vector<int16_t>& samples, int rate) {
  // Where the wave crosses from one side of zero to the other: the square wave's edges.
  std::vector<size_t> edges;
  for (size_t i = 1; i < samples.size(); ++i)
    if ((samples[i] > 0) != (samples[i - 1] > 0)) edges.push_back(i);
  std::vector<SpeakerClick> clicks;
  double msPerFrame = 1000.0 / rate;
  size_t first = 0;
  for (size_t i = 1; i <= edges.size(); ++i) {
    if (i < edges.size() && (edges[i] - edges[i - 1]) * msPerFrame <= 3.0) continue;
    size_t count = i - first;
    if (count >= 3) {
      // The half period: the middle one of the gaps. A last edge closer than that to the one before
      // is the speaker going off in a high half; otherwise it went off at the end of a low half.
      std::vector<size_t> gaps;
      for (size_t k = first + 1; k < i; ++k) gaps.push_back(edges[k] - edges[k - 1]);
      std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
      double halfPeriod = gaps[gaps.size() / 2] * msPerFrame;
      double span = (edges[i - 1] - edges[first]) * msPerFrame;
      double lastGap = (edges[i - 1] - edges[i - 2]) * msPerFrame;
      double length = lastGap < 0.75 * halfPeriod ? span : span + halfPeriod;
      clicks.push_back({edges[first] * msPerFrame, length, 1000.0 / (2 * halfPeriod)});
    }
    first = i;
  }
  return clicks;
}

std::vector<SpeakerClick> ClicksOnTimeline(const std::vector<TimelineEvent>& events) {
  std::vector<SpeakerClick> clicks;
  double hertz = 0, onMs = -1;
  for (const TimelineEvent& event : events) {
    if (event.kind == TimelineEvent::Kind::Tone) hertz = event.value;
    if (event.kind == TimelineEvent::Kind::SpeakerOn) onMs = event.atUs / 1000.0;
    if (event.kind == TimelineEvent::Kind::SpeakerOff && onMs >= 0) {
      clicks.push_back({onMs, event.atUs / 1000.0 - onMs, hertz});
      onMs = -1;
    }
  }
  return clicks;
}

std::string DescribeClicks(const std::vector<SpeakerClick>& clicks) {
  if (clicks.empty()) return "no clicks";
  double shortest = 1e9, longest = 0, low = 1e9, high = 0, closest = 1e9, widest = 0;
  for (size_t i = 0; i < clicks.size(); ++i) {
    shortest = std::min(shortest, clicks[i].lengthMs);
    longest = std::max(longest, clicks[i].lengthMs);
    low = std::min(low, clicks[i].hertz);
    high = std::max(high, clicks[i].hertz);
    if (i > 0) {
      double gap = clicks[i].startMs - clicks[i - 1].startMs;
      closest = std::min(closest, gap);
      widest = std::max(widest, gap);
    }
  }
  double mean = clicks.size() > 1 ? (clicks.back().startMs - clicks.front().startMs) / double(clicks.size() - 1) : 0;
  char line[256];
  std::snprintf(line, sizeof line,
                "%zu clicks, %.2f-%.2f ms long, starts %.2f-%.2f ms apart (mean %.3f), %.1f-%.1f Hz; first to last start %.1f ms",
                clicks.size(), shortest, longest, closest, widest, mean, low, high, clicks.back().startMs - clicks.front().startMs);
  return line;
}
