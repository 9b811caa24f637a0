#include "host/recording/wav_writer.h"

#include "host/audio/speaker_wave.h"
#include "pc/virtual/mul_div.h"

namespace {

// The sample nearest to a virtual time.
uint64_t SampleAt(uint64_t ns) { return (MulDiv(ns, 2 * WavSampleRate, 1000000000) + 1) / 2; }

void PutLittle(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

std::string WavHeader(uint32_t samples) {
  const uint32_t dataBytes = samples * 2;
  std::string header = "RIFF";
  PutLittle(header, 36 + dataBytes, 4);
  header += "WAVEfmt ";
  PutLittle(header, 16, 4);                 // the format chunk's size
  PutLittle(header, 1, 2);                  // PCM
  PutLittle(header, 1, 2);                  // one channel
  PutLittle(header, WavSampleRate, 4);
  PutLittle(header, WavSampleRate * 2, 4);  // bytes a second
  PutLittle(header, 2, 2);                  // bytes a sample
  PutLittle(header, 16, 2);                 // bits a sample
  header += "data";
  PutLittle(header, dataBytes, 4);
  return header;
}

}  // namespace

bool WriteSpeakerWav(OutputFile& file, const std::vector<SpeakerChange>& changes, uint64_t fromNs, uint64_t toNs,
                     std::string& error) {
  SpeakerWave wave(WavSampleRate);
  const uint64_t first = SampleAt(fromNs);
  for (const SpeakerChange& change : changes) {
    if (change.atNs >= toNs) break;
    uint64_t at = SampleAt(change.atNs);
    wave.Add({at > first ? at - first : 0, change.divisor, change.audible});
  }
  const uint64_t samples = toNs > fromNs ? SampleAt(toNs) - first : 0;
  std::string header = WavHeader(uint32_t(samples));
  bool written = file.Write(header.data(), header.size());
  int16_t block[4096];
  for (uint64_t done = 0; written && done < samples;) {
    size_t count = size_t(std::min<uint64_t>(samples - done, 4096));
    wave.Render(block, count);
    written = file.Write(block, count * sizeof block[0]);  // little-endian, as WAV is
    done += count;
  }
  return file.Commit(error);
}
