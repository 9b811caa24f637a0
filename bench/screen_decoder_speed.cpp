// The decoder's speed: the program's pictures unpacked over and over into plain memory, as crunched
// bytes read per second and as decoded bytes (the cells written, two bytes each) per second.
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
    text_memory_only::BytesWritten = 0;
    UnpackScreenImage(stream.data(), ScreenRegion{0xB800, 0, 0x8000}, uint16_t(stream.size()));
    const uint64_t decodedBytes = text_memory_only::BytesWritten;
    const int repeats = 20000;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i)
      UnpackScreenImage(stream.data(), ScreenRegion{0xB800, 0, 0x8000}, uint16_t(stream.size()));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %zu crunched bytes into %llu decoded bytes, x %d in %.3f s = %.1f MB crunched read and %.1f MB"
                " decoded written per second\n",
                name, stream.size(), (unsigned long long)decodedBytes, repeats, seconds,
                double(stream.size()) * repeats / seconds / 1e6, double(decodedBytes) * repeats / seconds / 1e6);
  }
  return 0;
}
