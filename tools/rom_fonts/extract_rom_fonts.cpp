// Build step: finds the 8x8, 8x14 and 8x16 character sets in a VGA BIOS image and writes them out as
// C++ tables for the virtual PC. They lie one after another in the image; each is found by its first
// two glyphs (a blank and the smiling face), and checked for size and order before anything is written.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const uint8_t Face[] = {0x7E, 0x81, 0xA5, 0x81};

// The offset, at or after from, of a set of glyphs of the given height whose glyph 0 is blank and
// glyph 1 starts with the face's top rows after the blank lines above it.
long FindSet(const std::vector<uint8_t>& image, int height, int faceTop, long from) {
  if (from < 0) return -1;
  for (size_t at = size_t(from); at + 256u * height <= image.size(); ++at) {
    bool match = true;
    for (int i = 0; i < height && match; ++i) match = image[at + i] == 0;
    for (int i = 0; i < faceTop && match; ++i) match = image[at + height + i] == 0;
    for (int i = 0; i < 4 && match; ++i) match = image[at + height + faceTop + i] == Face[i];
    if (match) return long(at);
  }
  return -1;
}

void WriteTable(std::FILE* out, const char* name, const std::vector<uint8_t>& image, long at, int height) {
  std::fprintf(out, "extern const uint8_t %s[256 * %d] = {\n", name, height);
  for (int i = 0; i < 256 * height; ++i)
    std::fprintf(out, "0x%02X,%s", image[at + i], (i % 16 == 15) ? "\n" : "");
  std::fprintf(out, "};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: extract_rom_fonts VGABIOS.BIN OUT.cpp\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "extract_rom_fonts: cannot read %s (install Debian's vgabios package)\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The BIOS keeps them in this order; each search starts past the set before it.
  long set8 = FindSet(image, 8, 0, 0);
  long set14 = FindSet(image, 14, 2, set8 < 0 ? -1 : set8 + 256 * 8);
  long set16 = FindSet(image, 16, 2, set14 < 0 ? -1 : set14 + 256 * 14);
  if (set8 < 0 || set14 < 0 || set16 < 0) {
    std::fprintf(stderr, "extract_rom_fonts: %s holds no complete set of 8x8, 8x14 and 8x16 glyphs\n", argv[1]);
    return 1;
  }
  // Code 'A' must have pixels and code ' ' none, in every set.
  for (auto [at, height] : {std::pair{set8, 8}, {set14, 14}, {set16, 16}}) {
    int a = 0, space = 0;
    for (int i = 0; i < height; ++i) {
      a |= image[at + 'A' * height + i];
      space |= image[at + ' ' * height + i];
    }
    if (!a || space) {
      std::fprintf(stderr, "extract_rom_fonts: the %d-line set in %s is not in code page 437 order\n", height, argv[1]);
      return 1;
    }
  }
  std::FILE* out = std::fopen(argv[2], "w");
  if (!out) {
    std::fprintf(stderr, "extract_rom_fonts: cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(out, "// Generated at build time from %s. Not to be edited or committed.\n", argv[1]);
  std::fprintf(out, "#include \"pc/virtual/private/rom_fonts.h\"\n\n");
  WriteTable(out, "RomFont8x8", image, set8, 8);
  WriteTable(out, "RomFont8x14", image, set14, 14);
  WriteTable(out, "RomFont8x16", image, set16, 16);
  return std::fclose(out) == 0 ? 0 : 1;
}
