// XBin's run-length compression of character and attribute pairs. Each run is a byte (its kind in
// the top two bits, its length less one in the low six, up to 64 cells) and then its data:
//   00 pairs as they are           (then length pairs)
//   01 one character, attributes   (the character, then length attributes)
//   10 one attribute, characters   (the attribute, then length characters)
//   11 one pair repeated           (the pair)
// A run never goes on into the next row.
#pragma once

#include <cstdint>
#include <vector>

enum XbinRunKind : uint8_t {
  XbinRawPairs = 0x00,
  XbinSameCharacter = 0x40,
  XbinSameAttribute = 0x80,
  XbinSamePair = 0xC0,
};

constexpr int XbinLongestRun = 64;

// The cells (columns * rows pairs, row by row) in the fewest bytes these runs allow.
std::vector<uint8_t> CompressXbinCells(const std::vector<uint8_t>& cells, int columns, int rows);
