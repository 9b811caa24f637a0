// Decoded stream bytes per second: the program's pictures unpacked over and over into plain memory.
#include <chrono>
#include <cstdio>
#include <vector>

#include "images/screen_tables.h"
#include "images/unpack_screen_image.h"
#include "tests/support/text_memory_only.h"

int main() {
  std::vector<std::pair<const char*, std::vector<uint8_t>>> streams;
  streams.push_back({"title picture", std::vector<uint8_t>(TitleImage, TitleImage + TitleImageLength)});
  streams.push_back({"info picture", std::vector<uint8_t>(InfoImage, InfoImage + InfoImageLength)});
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
