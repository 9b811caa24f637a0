// The decoder's speed: each of the program's pictures unpacked over and over into plain memory, in
// Google Benchmark's loop, as crunched bytes read per second (bytes_per_second) and as decoded bytes,
// the cells written two bytes each, per second (decoded_per_second).
//   bench_screen_decoder [Google Benchmark's options: --benchmark_min_time=2, --benchmark_format=json]
#include <benchmark/benchmark.h>

#include <cstdint>

#include "images/screen_tables.h"
#include "images/unpack_screen_image.h"
#include "tests/support/text_memory_only.h"

namespace {

const ScreenRegion ColourPage{0xB800, 0, 0x8000};

void UnpackOverAndOver(benchmark::State& state, const uint8_t* image, uint16_t length) {
  text_memory_only::BytesWritten = 0;
  UnpackScreenImage(image, ColourPage, length);
  const uint64_t decodedBytes = text_memory_only::BytesWritten;
  for (auto _ : state) {
    UnpackScreenImage(image, ColourPage, length);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * length);
  state.counters["crunched"] = length;
  state.counters["decoded"] = double(decodedBytes);
  state.counters["decoded_per_second"] =
      benchmark::Counter(double(decodedBytes) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(UnpackOverAndOver, title_picture, TitleImage, TitleImageLength);
BENCHMARK_CAPTURE(UnpackOverAndOver, info_picture, InfoImage, InfoImageLength);

}  // namespace

BENCHMARK_MAIN();
