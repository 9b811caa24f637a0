#include "host/graphics/kitty_commands.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace {

const char Base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// At zlib's default level: its best makes the whole picture 4% smaller and takes four times as long
// (bench_graphics_bytes: 170 against 164 KB, 38 against 162 ms at 999x756).
std::string Zlib(const uint8_t* bytes, size_t size) {
  uLongf length = compressBound(uLong(size));
  std::string packed(length, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &length, bytes, uLong(size), Z_DEFAULT_COMPRESSION);
  packed.resize(length);
  return packed;
}

void AppendToString(png_structp png, png_bytep bytes, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(bytes), size);
}
[[noreturn]] void StopOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

// An RGB PNG in memory, at zlib's best with libpng's choice of filters; empty if libpng stops.
std::string Png(const std::vector<uint8_t>& rgb, int width, int height) {
  std::string file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, StopOnError, IgnoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return file;
  }
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) rows[size_t(y)] = const_cast<png_bytep>(&rgb[size_t(y) * size_t(width) * 3]);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(png, &file, AppendToString, nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

}  // namespace

std::string Base64(std::string_view bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) group |= uint32_t(uint8_t(bytes[i + 2]));
    text += Base64Digits[group >> 18];
    text += Base64Digits[(group >> 12) & 63];
    text += i + 1 < bytes.size() ? Base64Digits[(group >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? Base64Digits[group & 63] : '=';
  }
  return text;
}

void AppendKittyCommand(std::string& out, std::string_view control, std::string_view payload) {
  KittyCommandWriter command(out, control);
  command.Append(payload);
  command.End();
}

// A chunk of 4096 base64 characters is 3072 bytes of payload.
void KittyCommandWriter::Append(std::string_view payload) {
  const size_t chunkBytes = KittyChunkBytes / 4 * 3;
  carried_.append(payload);
  size_t at = 0;
  while (carried_.size() - at > chunkBytes) {  // more follows: the last chunk stays for End
    Chunk(std::string_view(carried_).substr(at, chunkBytes), true);
    at += chunkBytes;
  }
  carried_.erase(0, at);
}

void KittyCommandWriter::End() { Chunk(carried_, false); }

void KittyCommandWriter::Chunk(std::string_view bytes, bool more) {
  out_ += "\x1b_G";
  if (first_) {
    out_ += control_;
    if (more) out_ += ",m=1";
  } else {
    out_ += more ? "m=1" : "m=0";
  }
  first_ = false;
  if (!bytes.empty()) {
    out_ += ';';
    out_ += Base64(bytes);
  }
  out_ += "\x1b\\";
}

KittyPixels EncodeKittyPixels(KittyFormat format, const std::vector<uint8_t>& rgb, int width, int height) {
  KittyPixels pixels;
  if (format == KittyFormat::Png) {
    pixels.keys = "f=100";
    pixels.payload = Png(rgb, width, height);
    return pixels;
  }
  pixels.keys = "f=24,o=z,s=" + std::to_string(width) + ",v=" + std::to_string(height);
  pixels.payload = Zlib(rgb.data(), rgb.size());
  return pixels;
}

struct KittyZlibStream::State {
  z_stream stream{};
};

KittyZlibStream::KittyZlibStream() : state_(new State) { deflateInit(&state_->stream, Z_DEFAULT_COMPRESSION); }

KittyZlibStream::~KittyZlibStream() {
  deflateEnd(&state_->stream);
  delete state_;
}

std::string KittyZlibStream::Take(const std::vector<uint8_t>& rgb, bool last) {
  z_stream& stream = state_->stream;
  stream.next_in = const_cast<Bytef*>(rgb.data());
  stream.avail_in = uInt(rgb.size());
  std::string packed;
  unsigned char buffer[65536];
  int result;
  do {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
    packed.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream.avail_out);
  } while (result == Z_OK && (last || stream.avail_in > 0 || stream.avail_out == 0));  // Z_STREAM_END: all out
  return packed;
}
