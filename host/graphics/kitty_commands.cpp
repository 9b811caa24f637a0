#include "host/graphics/kitty_commands.h"

#include <zlib.h>

#include "host/pictures/png_encoding.h"
#include "host/text/base64.h"

namespace {

// At zlib's default level: its best makes the whole picture 4% smaller and takes four times as long
// (bench_graphics_bytes: 170 against 164 KB, 38 against 162 ms at 999x756).
std::string Zlib(const uint8_t* bytes, size_t size) {
  uLongf length = compressBound(uLong(size));
  std::string packed(length, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &length, bytes, uLong(size), Z_DEFAULT_COMPRESSION);
  packed.resize(length);
  return packed;
}

// An RGB PNG in memory, at zlib's best with libpng's choice of filters; empty if libpng stops.
std::string Png(const std::vector<uint8_t>& rgb, int width, int height) {
  PngPicture picture;
  picture.width = width;
  picture.height = height;
  for (int y = 0; y < height; ++y) picture.rows.push_back(&rgb[size_t(y) * size_t(width) * 3]);
  std::string file;
  auto append = [&file](const uint8_t* bytes, size_t size) {
    file.append(reinterpret_cast<const char*>(bytes), size);
    return true;
  };
  if (!EncodePng(picture, append)) file.clear();
  return file;
}

}  // namespace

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
