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
