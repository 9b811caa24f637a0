// The crunched-screen decoder on a page of known contents: what each code writes, and where not.
#include <gtest/gtest.h>

#include <vector>

#include "images/unpack_screen_image.h"
#include "tests/support/machine_run.h"

namespace {

const uint16_t Colour = 0xB800;
const uint16_t Untouched = 0x772E;  // '.' in grey on grey: nothing the decoder writes looks like it

struct Cell {
  int column, row;
  char character;
  uint8_t attribute;
};

struct DecoderCase {
  const char* name;
  std::vector<uint8_t> stream;
  int count;                    // -1: the stream's own length
  std::vector<Cell> cells;      // what must stand there afterwards
  int writtenCells;             // how many cells differ from the untouched page
};

uint16_t CellAt(const VirtualPc& machine, int column, int row) {
  return machine.MemoryWord(Colour, uint16_t((row - 1) * 160 + (column - 1) * 2));
}

// Decodes the stream onto a page filled with Untouched cells, in a region of the given size.
void Decode(VirtualPc& machine, const std::vector<uint8_t>& stream, int count, uint16_t regionBytes = 0x8000) {
  RunAsProgram(machine, [&] {
    FillWords(Colour, 0, Untouched, 0x4000);
    // The stream in a buffer of exactly its length, so that a read past it is caught.
    std::vector<uint8_t> exact(stream);
    UnpackScreenImage(exact.data(), ScreenRegion{Colour, 0, regionBytes}, uint16_t(count < 0 ? stream.size() : count));
    EndProcess(0);
  });
}

int ChangedCells(const VirtualPc& machine) {
  int changed = 0;
  for (int cell = 0; cell < 0x4000; ++cell) changed += machine.MemoryWord(Colour, uint16_t(cell * 2)) != Untouched;
  return changed;
}

std::vector<uint8_t> Literals(char character, int count) { return std::vector<uint8_t>(size_t(count), uint8_t(character)); }

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> joined;
  for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

TEST(ScreenDecoder, EachCodeWritesWhatItShouldAndNothingElse) {
  const DecoderCase cases[] = {
      {"count 0 writes nothing", {'A', 'B'}, 0, {{1, 1, '.', 0x77}}, 0},
      {"a literal before any colour is black on black", {'A'}, -1, {{1, 1, 'A', 0x00}}, 1},
      {"foreground then background", {14, 17, 'A', 4, 'B'}, -1, {{1, 1, 'A', 0x1E}, {2, 1, 'B', 0x14}}, 2},
      {"SpaceRun 0 is one space", {10, 25, 0, 'x'}, -1, {{1, 1, ' ', 0x0A}, {2, 1, 'x', 0x0A}}, 2},
      {"SpaceRun 255 is 256 spaces over the following rows", {25, 255}, -1, {{80, 3, ' ', 0}, {16, 4, ' ', 0}, {17, 4, '.', 0x77}}, 256},
      {"CharRun 0 of character 1", {7, 26, 0, 1}, -1, {{1, 1, '\x01', 0x07}, {2, 1, '.', 0x77}}, 1},
      {"CharRun counts first, character second", {26, 2, '$'}, -1, {{3, 1, '$', 0}, {4, 1, '.', 0x77}}, 3},
      {"two NextRows pass over a row and the rest of this one", {'A', 24, 24, 'B'}, -1, {{1, 1, 'A', 0}, {2, 1, '.', 0x77}, {1, 2, '.', 0x77}, {1, 3, 'B', 0}}, 2},
      {"blink toggles and the background stays", {27, 17, 'A', 27, 'B'}, -1, {{1, 1, 'A', 0x90}, {2, 1, 'B', 0x10}}, 2},
      {"28 to 31 do nothing", {15, 'A', 28, 29, 30, 31, 'B'}, -1, {{1, 1, 'A', 0x0F}, {2, 1, 'B', 0x0F}}, 2},
      {"the 81st cell spills over and the next row overwrites it", Join({Literals('L', 81), {24, 'Z'}}), -1, {{80, 1, 'L', 0}, {1, 2, 'Z', 0}, {2, 2, '.', 0x77}}, 81},
      {"colours carry over NextRow", {12, 'A', 24, 'B'}, -1, {{1, 2, 'B', 0x0C}}, 2},
      {"a count shorter than the stream ends after the last counted byte", {'A', 'B', 'C', 'D'}, 2, {{2, 1, 'B', 0}, {3, 1, '.', 0x77}}, 2},
      {"a count ending after a run's code ends there", {'A', 25}, -1, {{1, 1, 'A', 0}, {2, 1, '.', 0x77}}, 1},
      {"a count ending inside CharRun's operands ends there", {'A', 26, 3}, -1, {{2, 1, '.', 0x77}}, 1},
  };
  for (const DecoderCase& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualPc machine(OptionsFor(Adapter::Vga));
    Decode(machine, c.stream, c.count);
    for (const Cell& cell : c.cells) {
      uint16_t word = CellAt(machine, cell.column, cell.row);
      EXPECT_EQ(char(word & 0xFF), cell.character) << "column " << cell.column << " row " << cell.row;
      EXPECT_EQ(word >> 8, cell.attribute) << "column " << cell.column << " row " << cell.row;
    }
    EXPECT_EQ(ChangedCells(machine), c.writtenCells);
  }
}

TEST(ScreenDecoder, UnpackingTwiceGivesTheSamePage) {
  const std::vector<uint8_t> stream = {15, 16, 24, 25, 10, 7, '_', 27, 20, 'x', 24, 26, 5, 219, 13, 'q'};
  VirtualPc machine(OptionsFor(Adapter::Vga));
  std::vector<uint16_t> once, twice;
  RunAsProgram(machine, [&] {
    FillWords(Colour, 0, Untouched, 0x4000);
    UnpackScreenImage(stream.data(), ScreenRegion{Colour, 0, 0x8000}, uint16_t(stream.size()));
    for (int i = 0; i < 400; ++i) once.push_back(machine.MemoryWord(Colour, uint16_t(i * 2)));
    UnpackScreenImage(stream.data(), ScreenRegion{Colour, 0, 0x8000}, uint16_t(stream.size()));
    for (int i = 0; i < 400; ++i) twice.push_back(machine.MemoryWord(Colour, uint16_t(i * 2)));
    EndProcess(0);
  });
  EXPECT_EQ(once, twice);
}

TEST(ScreenDecoder, NeverWritesPastTheEndOfItsRegion) {
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    uint16_t regionBytes;
    int writtenCells;
  };
  std::vector<uint8_t> manyRows(300, 24);
  manyRows.push_back('X');
  std::vector<uint8_t> fillAndOneMore;  // 64 runs of 256 cells fill the 32 KiB; the 65th has no room
  for (int run = 0; run < 65; ++run) fillAndOneMore.insert(fillAndOneMore.end(), {26, 255, '#'});
  const Case cases[] = {
      {"a run across the end", {26, 255, 'X'}, 320, 160},
      {"a run starting past the end", {24, 24, 26, 9, 'X'}, 320, 0},
      {"literals across the end", Literals('L', 200), 320, 160},
      {"an odd region keeps its last whole cell only", Literals('L', 5), 5, 2},
      {"rows far past the end", manyRows, 0x8000, 0},
      {"the 32 KiB of colour text memory, and one run more", fillAndOneMore, 0x8000, 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualPc machine(OptionsFor(Adapter::Vga));
    Decode(machine, c.stream, -1, c.regionBytes);
    EXPECT_EQ(ChangedCells(machine), c.writtenCells);
    EXPECT_EQ(machine.MemoryWord(0xC000, 0), 0) << "nothing past the colour text memory";
  }
}

}  // namespace
