// Decoded stream bytes per second: the program's pictures (or, before they exist, a stream of the
// same mix of codes) unpacked over and over into plain memory.
#include <chrono>
#include <cstdio>
#include <vector>

#include "images/unpack_screen_image.h"
#include "tests/support/text_memory_only.h"

#if __has_include("images/screen_tables.h") && defined(QUORVALE_HAVE_TABLES)
#include "images/screen_tables.h"
#define HAVE_PICTURES 1
#endif

int main() {
  std::vector<std::pair<const char*, std::vector<uint8_t>>> streams;
#ifdef HAVE_PICTURES
  streams.push_back({"title picture", std::vector<uint8_t>(TitleImage, TitleImage + TitleImageLength)});
  streams.push_back({"info picture", std::vector<uint8_t>(InfoImage, InfoImage + InfoImageLength)});
#else
  std::vector<uint8_t> mixed = {15, 16};
  for (int row = 0; row < 24; ++row) {
    mixed.insert(mixed.end(), {24, 25, 20, 7, '_', '$', '$', 13, 26, 6, '$', 8, ',', '.', 25, 3, 15, 'd', 'b'});
  }
  streams.push_back({"mixed stream", mixed});
#endif
  for (const auto& [name, stream] : streams) {
    const int repeats = 20000;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i)
      UnpackScreenImage(stream.data(), ScreenRegion{0xB800, 0, 0x8000}, uint16_t(stream.size()));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %zu bytes x %d in %.3f s = %.1f MB decoded per second\n", name, stream.size(), repeats, seconds,
                double(stream.size()) * repeats / seconds / 1e6);
  }
  return 0;
}
