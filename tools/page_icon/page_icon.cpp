// The web page's icon, made at build time from the capture tool's picture of the title screen: a
// square of it (the logo's first letter) averaged down to the icon's size, written as an RGB PNG.
//   page_icon TITLE_PNG LEFT TOP SIDE ICON_SIDE ICON_PNG
#include <png.h>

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

// The square side x side at (left, top) of the picture, each icon pixel the mean of the block of
// picture pixels it covers (side a whole multiple of iconSide keeps the blocks alike).
Picture AveragedSquare(const Picture& picture, int left, int top, int side, int iconSide) {
  Picture icon;
  icon.width = icon.height = iconSide;
  icon.rgb.resize(size_t(iconSide) * iconSide * 3);
  const int block = side / iconSide;
  for (int y = 0; y < iconSide; ++y) {
    for (int x = 0; x < iconSide; ++x) {
      for (int channel = 0; channel < 3; ++channel) {
        int sum = 0;
        for (int dy = 0; dy < block; ++dy)
          for (int dx = 0; dx < block; ++dx)
            sum += picture.rgb[(size_t(top + y * block + dy) * picture.width + left + x * block + dx) * 3 + channel];
        icon.rgb[(size_t(y) * iconSide + x) * 3 + channel] = static_cast<unsigned char>(sum / (block * block));
      }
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
  if (argc != 7) {
    std::fprintf(stderr, "usage: page_icon TITLE_PNG LEFT TOP SIDE ICON_SIDE ICON_PNG\n");
    return 2;
  }
  const int left = Number(argv[2]), top = Number(argv[3]), side = Number(argv[4]), iconSide = Number(argv[5]);
  Picture title;
  if (!ReadPng(argv[1], title)) {
    std::fprintf(stderr, "page_icon: %s is no PNG that can be read\n", argv[1]);
    return 2;
  }
  if (left < 0 || top < 0 || iconSide <= 0 || side < iconSide || side % iconSide != 0 ||
      left + side > title.width || top + side > title.height) {
    std::fprintf(stderr, "page_icon: a square of %s at %s,%s that lies in the %dx%d picture and is a whole multiple of %s\n",
                 argv[4], argv[2], argv[3], title.width, title.height, argv[5]);
    return 2;
  }
  if (!WritePng(argv[6], AveragedSquare(title, left, top, side, iconSide))) {
    std::fprintf(stderr, "page_icon: %s cannot be written\n", argv[6]);
    return 2;
  }
  return 0;
}
