// The key decoder's speed over what terminals send: typing, keys as escape sequences (one write
// each, as a terminal sends a key), the terminal's answers to the front end's queries, a paste in a
// long OSC string, UTF-8 typing, and noise. Bytes decoded per second, through Google Benchmark.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/terminal_protocol/key_decoder.h"

namespace {

// Bytes in the pieces they arrive in.
using Reads = std::vector<std::string>;

Reads InPieces(const std::string& bytes, size_t piece) {
  Reads reads;
  for (size_t at = 0; at < bytes.size(); at += piece) reads.push_back(bytes.substr(at, piece));
  return reads;
}

Reads Typing() {
  std::string text;
  while (text.size() < 4096) text += "The quick brown fox jumps over the lazy dog, 0123456789 times. ";
  return InPieces(text, 64);
}

Reads Keys() {
  const char* keys[] = {"\x1b[A", "\x1b[B", "\x1b[1;5C", "\x1bOD", "\x1bOP", "\x1b[15~", "\x1b[24;3~",
                        "\x1b[H", "\x1b[1;2F", "\x1b[5~", "\x1b[6;5~", "\x1b[Z", "\x1bx", "\x1b[[A",
                        "\x1b[K", "\x1b[@", "\x1bO5A", "\r", "\x7f", "\t"};
  Reads reads;
  for (int round = 0; round < 20; ++round)
    for (const char* key : keys) reads.push_back(key);
  return reads;
}

Reads Answers() {
  const char* answers[] = {"\x1b[?2026;2$y", "\x1b[?62;4;22c", "\x1b[=67;84;101;114;109;1;332c", "\x1b[4;800;1280t",
                           "\x1b[6;16;8t", "\x1b_Gi=31;OK\x1b\\", "\x1b]11;rgb:0000/0000/0000\x1b\\"};
  Reads reads;
  for (int round = 0; round < 40; ++round)
    for (const char* answer : answers) reads.push_back(answer);
  return reads;
}

Reads Paste() {
  std::string bytes = "\x1b]52;c;" + std::string(65536, 'A') + "\x07";
  return InPieces(bytes, 4096);
}

Reads Utf8Typing() {
  std::string text;
  while (text.size() < 4096) text += "caf\xc3\xa9 na\xc3\xafve \xc3\x87" "a \xc2\xa3" "5 \xe2\x82\xac ";
  return InPieces(text, 64);
}

Reads Noise() {
  uint32_t seed = 12345;
  std::string bytes;
  for (int i = 0; i < 16384; ++i) {
    seed = seed * 1103515245 + 12345;
    bytes.push_back(char(seed >> 16));
  }
  return InPieces(bytes, 7);
}

void Decode(benchmark::State& state, const Reads& reads) {
  size_t bytes = 0;
  for (const std::string& read : reads) bytes += read.size();
  std::vector<TerminalInput> out;
  out.reserve(bytes);
  for (auto _ : state) {
    KeyDecoder decoder;
    uint64_t nowUs = 0;
    for (const std::string& read : reads) {
      decoder.Feed(read, nowUs, out);
      nowUs += 1000;
    }
    decoder.Settle(nowUs + KeyDecoder::DefaultEscTimeoutUs, out);
    benchmark::DoNotOptimize(out.data());
    out.clear();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

}  // namespace

BENCHMARK_CAPTURE(Decode, typing, Typing());
BENCHMARK_CAPTURE(Decode, keys, Keys());
BENCHMARK_CAPTURE(Decode, answers, Answers());
BENCHMARK_CAPTURE(Decode, osc_paste, Paste());
BENCHMARK_CAPTURE(Decode, utf8_typing, Utf8Typing());
BENCHMARK_CAPTURE(Decode, noise, Noise());

BENCHMARK_MAIN();
