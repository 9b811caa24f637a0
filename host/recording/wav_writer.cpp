#include "host/recording/wav_writer.h"

#include <cstdint>

#include "host/audio/speaker_wave.h"
#include "pc/virtual/mul_div.h"

namespace {

// The sample nearest to a virtual time.
uint64_t SampleAt(uint64_t ns) { return (MulDiv(ns, 2 * WavSampleRate, 1000000000) + 1) / 2; }

void PutLittle(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

// The format chunk: 16-bit PCM, mono, 48 kHz.
std::string FormatChunk() {
  std::string chunk = "fmt ";
  PutLittle(chunk, 16, 4);                 // the chunk's size
  PutLittle(chunk, 1, 2);                  // PCM
  PutLittle(chunk, 1, 2);                  // one channel
  PutLittle(chunk, WavSampleRate, 4);
  PutLittle(chunk, WavSampleRate * 2, 4);  // bytes a second
  PutLittle(chunk, 2, 2);                  // bytes a sample
  PutLittle(chunk, 16, 2);                 // bits a sample
  return chunk;
}

}  // namespace

std::string WavHeader(uint64_t samples) {
  const uint64_t dataBytes = samples * 2;
  const std::string format = FormatChunk();
  if (4 + format.size() + 8 + dataBytes <= UINT32_MAX) {
    std::string header = "RIFF";
    PutLittle(header, 4 + format.size() + 8 + dataBytes, 4);
    header += "WAVE" + format + "data";
    PutLittle(header, dataBytes, 4);
    return header;
  }
  // RF64: the sizes that do not fit 32 bits are all ones, and the ds64 chunk holds them in 64.
  std::string ds64 = "ds64";
  PutLittle(ds64, 28, 4);
  const uint64_t riffBytes = 4 + ds64.size() + 28 + format.size() + 8 + dataBytes;
  PutLittle(ds64, riffBytes, 8);
  PutLittle(ds64, dataBytes, 8);
  PutLittle(ds64, samples, 8);  // one channel: a sample a frame
  PutLittle(ds64, 0, 4);        // no table of other chunks' sizes
  std::string header = "RF64";
  PutLittle(header, UINT32_MAX, 4);
  header += "WAVE" + ds64 + format + "data";
  PutLittle(header, UINT32_MAX, 4);
  return header;
}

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
  std::string header = WavHeader(samples);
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
