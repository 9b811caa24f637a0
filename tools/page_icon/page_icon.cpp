// The program's icons (the web page's, the desktop's at each of its sizes), made at build time from
// the capture tool's picture of the title screen: a square of it (the logo's first letter) resampled
// to each icon's size, each written as an RGB PNG.
//   page_icon TITLE_PNG LEFT TOP SIDE ICON_SIDE ICON_PNG [ICON_SIDE ICON_PNG]...
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // 3 bytes a pixel, row by row
};

bool ReadPng(const char* path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  image.format = PNG_FORMAT_RGB;
  picture.width = int(image.width);
  picture.height = int(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

bool WritePng(const char* path, const Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(picture.width);
  image.height = png_uint_32(picture.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path, 0, picture.rgb.data(), 0, nullptr) != 0;
}

// The square side x side at (left, top) of the picture, each icon pixel the mean of the picture
// pixels it covers, weighted by how much of each it covers. Lengths are counted in units of
// 1/(side * iconSide) of the square, in which both kinds of pixel have whole lengths: a picture pixel
// is iconSide units long, an icon pixel side units. Where side is a whole multiple of iconSide every
// block is whole and each icon pixel is the plain mean of its block; a larger icon repeats pixels.
Picture ResampledSquare(const Picture& picture, int left, int top, int side, int iconSide) {
  Picture icon;
  icon.width = icon.height = iconSide;
  icon.rgb.resize(size_t(iconSide) * iconSide * 3);
  const long total = long(side) * side;  // an icon pixel's area in units
  for (int y = 0; y < iconSide; ++y) {
    for (int x = 0; x < iconSide; ++x) {
      long sums[3] = {};
      for (int py = y * side / iconSide; py * iconSide < (y + 1) * side; ++py) {
        const long height = std::min((py + 1) * iconSide, (y + 1) * side) - std::max(py * iconSide, y * side);
        for (int px = x * side / iconSide; px * iconSide < (x + 1) * side; ++px) {
          const long width = std::min((px + 1) * iconSide, (x + 1) * side) - std::max(px * iconSide, x * side);
          const unsigned char* dot = &picture.rgb[(size_t(top + py) * picture.width + left + px) * 3];
          for (int channel = 0; channel < 3; ++channel) sums[channel] += dot[channel] * width * height;
        }
      }
      for (int channel = 0; channel < 3; ++channel)
        icon.rgb[(size_t(y) * iconSide + x) * 3 + channel] = static_cast<unsigned char>(sums[channel] / total);
    }
  }
  return icon;
}

int Number(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return *text && !*end && value >= 0 && value <= 100000 ? int(value) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: page_icon TITLE_PNG LEFT TOP SIDE ICON_SIDE ICON_PNG [ICON_SIDE ICON_PNG]...\n");
    return 2;
  }
  const int left = Number(argv[2]), top = Number(argv[3]), side = Number(argv[4]);
  Picture title;
  if (!ReadPng(argv[1], title)) {
    std::fprintf(stderr, "page_icon: %s is no PNG that can be read\n", argv[1]);
    return 2;
  }
  if (left < 0 || top < 0 || side <= 0 || left + side > title.width || top + side > title.height) {
    std::fprintf(stderr, "page_icon: a square of %s at %s,%s that lies in the %dx%d picture\n", argv[4], argv[2],
                 argv[3], title.width, title.height);
    return 2;
  }
  for (int icon = 5; icon + 1 < argc; icon += 2) {
    const int iconSide = Number(argv[icon]);
    if (iconSide <= 0 || iconSide > 1024) {
      std::fprintf(stderr, "page_icon: an icon side of 1 to 1024, not %s\n", argv[icon]);
      return 2;
    }
    if (!WritePng(argv[icon + 1], ResampledSquare(title, left, top, side, iconSide))) {
      std::fprintf(stderr, "page_icon: %s cannot be written\n", argv[icon + 1]);
      return 2;
    }
  }
  return 0;
}
