// kitty's graphics commands as bytes: ESC _ G control data ; base64 payload ESC \, a payload longer
// than a command may carry cut into pieces of 4096 base64 characters, each but the last marked m=1
// and every one after the first carrying nothing but m.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t KittyChunkBytes = 4096;

// The command with its control data ("a=T,f=24,...") and payload (sent as base64, in chunks).
void AppendKittyCommand(std::string& out, std::string_view control, std::string_view payload);

// The same command with its payload given a piece at a time, each chunk written to out as soon as
// it is whole: a payload of any length costs a chunk's memory. The bytes are AppendKittyCommand's.
class KittyCommandWriter {
 public:
  KittyCommandWriter(std::string& out, std::string_view control) : out_(out), control_(control) {}
  void Append(std::string_view payload);
  void End();

 private:
  void Chunk(std::string_view bytes, bool more);

  std::string& out_;
  std::string control_;
  std::string carried_;  // payload not yet written: at most a chunk's
  bool first_ = true;
};

// The pixels' payload as the commands take it.
enum class KittyFormat {
  ZlibRgb,  // f=24,o=z: 3 bytes a pixel through zlib
  Png,      // f=100: a PNG through libpng (24-bit colour)
};
// The control keys that say what the payload is (f=, o=, s=, v=), and the payload.
struct KittyPixels {
  std::string keys;
  std::string payload;
};
KittyPixels EncodeKittyPixels(KittyFormat format, const std::vector<uint8_t>& rgb, int width, int height);

// The f=24,o=z payload of a large image made a strip of rows at a time: one zlib stream over all the
// strips, whose bytes are those of the whole compressed at once.
class KittyZlibStream {
 public:
  KittyZlibStream();
  ~KittyZlibStream();
  KittyZlibStream(const KittyZlibStream&) = delete;
  KittyZlibStream& operator=(const KittyZlibStream&) = delete;
  // What the stream gives for the next strip's RGB (the last one with last set).
  std::string Take(const std::vector<uint8_t>& rgb, bool last);

 private:
  struct State;
  State* state_;
};
