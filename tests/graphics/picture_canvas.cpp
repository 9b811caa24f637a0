#include "picture_canvas.h"

#include <sixel.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace {

const uint32_t Unpainted = 0xFEFEFE;  // a terminal's own background, before anything cleared it

std::string FromBase64(const std::string& text) {
  auto digit = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string bytes;
  uint32_t group = 0;
  int bits = 0;
  for (char c : text) {
    int value = digit(c);
    if (value < 0) continue;  // padding
    group = group << 6 | uint32_t(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += char((group >> bits) & 0xFF);
    }
  }
  return bytes;
}

std::map<std::string, std::string> Keys(const std::string& control) {
  std::map<std::string, std::string> keys;
  size_t at = 0;
  while (at < control.size()) {
    size_t comma = control.find(',', at);
    if (comma == std::string::npos) comma = control.size();
    std::string pair = control.substr(at, comma - at);
    size_t equals = pair.find('=');
    if (equals != std::string::npos) keys[pair.substr(0, equals)] = pair.substr(equals + 1);
    at = comma + 1;
  }
  return keys;
}

int Number(const std::map<std::string, std::string>& keys, const std::string& key) {
  auto found = keys.find(key);
  return found == keys.end() ? 0 : std::atoi(found->second.c_str());
}

}  // namespace

PictureCanvas::PictureCanvas(const TextArea& area)
    : area_(area), pixels_(size_t(area.Width()) * size_t(area.Height()), Unpainted) {}

bool PictureCanvas::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  return false;
}

bool PictureCanvas::Apply(const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes[at] != '\x1b' || at + 1 >= bytes.size()) return Fail("a byte outside a sequence at " + std::to_string(at));
    char kind = bytes[at + 1];
    at += 2;
    bool taken = kind == '[' ? TakeCsi(bytes, at) : kind == '_' ? TakeKitty(bytes, at) : kind == 'P' ? TakeSixel(bytes, at)
                                                                                                   : Fail("ESC " + std::string(1, kind));
    if (!taken) return false;
  }
  return true;
}

bool PictureCanvas::TakeCsi(const std::string& bytes, size_t& at) {
  size_t end = at;
  while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
  if (end == bytes.size()) return Fail("an unfinished CSI");
  std::string parameters = bytes.substr(at, end - at);
  char final = bytes[end];
  at = end + 1;
  if (final == 'H') {
    int row = 1, column = 1;
    std::sscanf(parameters.c_str(), "%d;%d", &row, &column);
    cursorRow_ = row - 1;
    cursorColumn_ = column - 1;
    return true;
  }
  if (final == 'J' && parameters == "2") {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    placed_ = false;
    std::fill(tiles_.begin(), tiles_.end(), CellTile{});
    return true;
  }
  if (final == 'm' || ((final == 'h' || final == 'l') && (parameters == "?80" || parameters == "?25"))) return true;
  return Fail("CSI " + parameters + final);
}

bool PictureCanvas::TakeKitty(const std::string& bytes, size_t& at) {
  KittyCommand command;
  for (;;) {
    if (at >= bytes.size() || bytes[at] != 'G') return Fail("an APC that is no graphics command");
    size_t end = bytes.find("\x1b\\", at);
    if (end == std::string::npos) return Fail("an unfinished graphics command");
    std::string body = bytes.substr(at + 1, end - at - 1);
    at = end + 2;
    size_t semicolon = body.find(';');
    std::string control = body.substr(0, semicolon);
    std::string data = semicolon == std::string::npos ? std::string() : body.substr(semicolon + 1);
    if (data.size() > 4096) return Fail("a chunk of " + std::to_string(data.size()) + " base64 bytes");
    if (command.chunks > 0 && control != "m=0" && control != "m=1") return Fail("a continuation with " + control);
    if (command.chunks == 0) command.control = control;
    command.payload += data;
    ++command.chunks;
    std::map<std::string, std::string> keys = Keys(control);
    if (Number(keys, "m") == 0) break;
    if (data.size() != 4096) return Fail("a chunk before the last that is not 4096 bytes");
    if (at + 2 > bytes.size() || bytes.compare(at, 2, "\x1b_") != 0) return Fail("chunks interrupted");
    at += 2;
  }
  command.payload = FromBase64(command.payload);
  kitty_.push_back(command);
  return RunKitty(command);
}

bool PictureCanvas::RunKitty(const KittyCommand& command) {
  std::map<std::string, std::string> keys = Keys(command.control);
  if (keys["q"] != "2") return Fail("a command the terminal would answer: " + command.control);
  std::string action = keys["a"];
  if (action == "d") {
    if (uint32_t(std::strtoul(keys["i"].c_str(), nullptr, 10)) == imageId_) placed_ = false, image_.clear();
    return true;
  }
  if (keys["f"] != "24" || keys["o"] != "z") return Fail("pixels not as f=24,o=z: " + command.control);
  int width = Number(keys, "s"), height = Number(keys, "v");
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  uLongf length = uLongf(rgb.size());
  if (uncompress(rgb.data(), &length, reinterpret_cast<const Bytef*>(command.payload.data()),
                 uLong(command.payload.size())) != Z_OK ||
      length != rgb.size())
    return Fail("a payload that is not s*v*3 bytes through zlib: " + command.control);
  auto pixel = [&](size_t i) { return uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2]; };
  if (action == "T") {
    imageId_ = uint32_t(std::strtoul(keys["i"].c_str(), nullptr, 10));
    imageWidth_ = width;
    imageHeight_ = height;
    image_.resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < image_.size(); ++i) image_[i] = pixel(i);
    int offsetX = Number(keys, "X"), offsetY = Number(keys, "Y");
    if (offsetX >= area_.cellWidth || offsetY >= area_.cellHeight) return Fail("an offset outside its cell");
    placeX_ = cursorColumn_ * area_.cellWidth + offsetX;
    placeY_ = cursorRow_ * area_.cellHeight + offsetY;
    placed_ = true;
    if (keys["C"] != "1") return Fail("a placement that moves the cursor");
    Show();
    return true;
  }
  if (action == "f") {
    if (keys["r"] != "1" || keys["X"] != "1") return Fail("a frame that is not the root frame replaced: " + command.control);
    if (uint32_t(std::strtoul(keys["i"].c_str(), nullptr, 10)) != imageId_ || image_.empty())
      return Fail("a frame of no image");
    int x = Number(keys, "x"), y = Number(keys, "y");
    if (x + width > imageWidth_ || y + height > imageHeight_) return Fail("a frame rectangle outside the image");
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column)
        image_[size_t(y + row) * size_t(imageWidth_) + size_t(x + column)] = pixel(size_t(row) * size_t(width) + size_t(column));
    Show();
    return true;
  }
  return Fail("a graphics action " + action);
}

void PictureCanvas::Show() {
  if (!placed_) return;
  for (int y = 0; y < imageHeight_; ++y)
    for (int x = 0; x < imageWidth_; ++x) {
      int toX = placeX_ + x, toY = placeY_ + y;
      if (toX < area_.Width() && toY < area_.Height())
        pixels_[size_t(toY) * size_t(area_.Width()) + size_t(toX)] = image_[size_t(y) * size_t(imageWidth_) + size_t(x)];
    }
}

bool PictureCanvas::TakeSixel(const std::string& bytes, size_t& at) {
  size_t end = bytes.find("\x1b\\", at);
  if (end == std::string::npos) return Fail("an unfinished sixel image");
  std::string image = "\x1bP" + bytes.substr(at, end - at) + "\x1b\\";
  at = end + 2;
  sixel_allocator_t* allocator = nullptr;
  sixel_allocator_new(&allocator, nullptr, nullptr, nullptr, nullptr);
  unsigned char *indices = nullptr, *palette = nullptr;
  int width = 0, height = 0, colours = 0;
  SIXELSTATUS status = sixel_decode_raw(reinterpret_cast<unsigned char*>(image.data()), int(image.size()), &indices,
                                        &width, &height, &palette, &colours, allocator);
  if (SIXEL_FAILED(status)) {
    sixel_allocator_unref(allocator);
    return Fail("a sixel image libsixel cannot read");
  }
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  for (size_t i = 0; i < pixels.size(); ++i) {
    const unsigned char* rgb = palette + size_t(indices[i]) * 3;
    pixels[i] = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
  }
  sixels_.push_back({cursorColumn_, cursorRow_, width, height, image.size()});
  bool whole = area_.Width() == area_.columns * area_.cellWidth && area_.Height() == area_.rows * area_.cellHeight;
  if (whole) DrawSixel(pixels, width, height);
  else TileSixel(pixels, width, height);
  sixel_allocator_free(allocator, indices);
  sixel_allocator_free(allocator, palette);
  sixel_allocator_unref(allocator);
  return true;
}

void PictureCanvas::DrawSixel(const std::vector<uint32_t>& image, int width, int height) {
  int left = cursorColumn_ * area_.cellWidth, top = cursorRow_ * area_.cellHeight;
  for (int y = 0; y < height && top + y < area_.Height(); ++y)
    for (int x = 0; x < width && left + x < area_.Width(); ++x)
      pixels_[size_t(top + y) * size_t(area_.Width()) + size_t(left + x)] = image[size_t(y) * size_t(width) + size_t(x)];
  // In sixel scrolling the cursor goes to the row below the image: from the last row, the screen scrolls.
  int lastRow = (top + height - 1) / area_.cellHeight;
  if (lastRow >= area_.rows - 1) ++scrolled_;
  cursorRow_ = std::min(lastRow + 1, area_.rows - 1);
}

namespace {

double CellWidth(const TextArea& area) { return double(area.Width()) / double(area.columns); }
double CellHeight(const TextArea& area) { return double(area.Height()) / double(area.rows); }

}  // namespace

void PictureCanvas::TileSixel(const std::vector<uint32_t>& image, int width, int height) {
  if (tiles_.empty()) tiles_.resize(size_t(area_.columns) * size_t(area_.rows));
  int id = int(tiledImages_.size());
  tiledImages_.push_back({width, height, image});
  int columns = int(std::ceil(width / CellWidth(area_))), rows = int(std::ceil(height / CellHeight(area_)));
  for (int row = 0; row < rows && cursorRow_ + row < area_.rows; ++row)
    for (int column = 0; column < columns && cursorColumn_ + column < area_.columns; ++column)
      tiles_[size_t(cursorRow_ + row) * size_t(area_.columns) + size_t(cursorColumn_ + column)] = {id, row * columns + column};
  int lastRow = cursorRow_ + rows - 1;
  DrawTileRows(cursorRow_, std::min(lastRow, area_.rows - 1));
  if (lastRow >= area_.rows - 1) ++scrolled_;
  cursorRow_ = std::min(lastRow + 1, area_.rows - 1);
}

void PictureCanvas::DrawTileRows(int firstRow, int lastRow) {
  int top = int(std::floor(firstRow * CellHeight(area_)));
  int end = std::min(int(std::ceil((lastRow + 1) * CellHeight(area_))), area_.Height());
  std::fill(pixels_.begin() + ptrdiff_t(top) * area_.Width(), pixels_.begin() + ptrdiff_t(end) * area_.Width(), 0);
  for (int row = firstRow; row <= lastRow; ++row)
    for (int column = 0; column < area_.columns; ++column) {
      const CellTile& first = tiles_[size_t(row) * size_t(area_.columns) + size_t(column)];
      if (first.image < 0) continue;
      int count = 1;
      while (column + count < area_.columns) {
        const CellTile& next = tiles_[size_t(row) * size_t(area_.columns) + size_t(column + count)];
        if (next.image != first.image || next.tile != first.tile + count) break;
        ++count;
      }
      DrawTiles(first.image, first.tile, column, row, count);
      column += count - 1;
    }
}

void PictureCanvas::DrawTiles(int id, int firstTile, int column, int row, int count) {
  const TiledImage& image = tiledImages_[size_t(id)];
  double width = CellWidth(area_), height = CellHeight(area_);
  int columns = int(std::ceil(image.width / width));
  double sx = (firstTile % columns) * width, sy = (firstTile / columns) * height;
  double dx = column * width, dy = row * height;
  double drawnWidth = count * width + sx > image.width ? image.width - sx : count * width;
  double drawnHeight = sy + height > image.height ? image.height - sy : height;
  int fromX = int(std::floor(sx)), fromY = int(std::floor(sy)), toX = int(std::floor(dx)), toY = int(std::floor(dy));
  int w = int(std::ceil(drawnWidth)), h = int(std::ceil(drawnHeight));
  for (int y = 0; y < h && fromY + y < image.height && toY + y < area_.Height(); ++y)
    for (int x = 0; x < w && fromX + x < image.width && toX + x < area_.Width(); ++x)
      pixels_[size_t(toY + y) * size_t(area_.Width()) + size_t(toX + x)] =
          image.pixels[size_t(fromY + y) * size_t(image.width) + size_t(fromX + x)];
}
