#include "host/scene/xbin_compression.h"

#include <algorithm>

namespace {

struct Run {
  XbinRunKind kind;
  int length;
};

size_t RunBytes(Run run) {
  switch (run.kind) {
    case XbinRawPairs: return 1 + 2 * size_t(run.length);
    case XbinSameCharacter:
    case XbinSameAttribute: return 2 + size_t(run.length);
    case XbinSamePair: return 3;
  }
  return 0;
}

// The cheapest way to write one row: for each cell from the row's end back, the run that starts
// there and leaves the cheapest rest (an 80-cell row tries at most 80 * 64 * 4 runs).
std::vector<Run> CheapestRuns(const uint8_t* row, int columns) {
  auto character = [row](int cell) { return row[2 * cell]; };
  auto attribute = [row](int cell) { return row[2 * cell + 1]; };
  std::vector<size_t> restBytes(size_t(columns) + 1, 0);
  std::vector<Run> runFrom(size_t(columns), Run{XbinRawPairs, 1});
  for (int start = columns - 1; start >= 0; --start) {
    restBytes[size_t(start)] = SIZE_MAX;
    bool sameCharacter = true, sameAttribute = true;
    int longest = std::min(XbinLongestRun, columns - start);
    for (int length = 1; length <= longest; ++length) {
      int last = start + length - 1;
      sameCharacter = sameCharacter && character(last) == character(start);
      sameAttribute = sameAttribute && attribute(last) == attribute(start);
      Run candidates[4] = {{XbinRawPairs, length}, {XbinSameCharacter, length}, {XbinSameAttribute, length},
                           {XbinSamePair, length}};
      bool fits[4] = {true, sameCharacter, sameAttribute, sameCharacter && sameAttribute};
      for (int kind = 0; kind < 4; ++kind) {
        if (!fits[kind]) continue;
        size_t bytes = RunBytes(candidates[kind]) + restBytes[size_t(start + length)];
        if (bytes < restBytes[size_t(start)]) {
          restBytes[size_t(start)] = bytes;
          runFrom[size_t(start)] = candidates[kind];
        }
      }
    }
  }
  std::vector<Run> runs;
  for (int cell = 0; cell < columns; cell += runFrom[size_t(cell)].length) runs.push_back(runFrom[size_t(cell)]);
  return runs;
}

void WriteRun(const uint8_t* cells, Run run, std::vector<uint8_t>& out) {
  out.push_back(uint8_t(run.kind | (run.length - 1)));
  switch (run.kind) {
    case XbinRawPairs: out.insert(out.end(), cells, cells + 2 * run.length); break;
    case XbinSameCharacter:
      out.push_back(cells[0]);
      for (int i = 0; i < run.length; ++i) out.push_back(cells[2 * i + 1]);
      break;
    case XbinSameAttribute:
      out.push_back(cells[1]);
      for (int i = 0; i < run.length; ++i) out.push_back(cells[2 * i]);
      break;
    case XbinSamePair: out.insert(out.end(), cells, cells + 2); break;
  }
}

}  // namespace

std::vector<uint8_t> CompressXbinCells(const std::vector<uint8_t>& cells, int columns, int rows) {
  std::vector<uint8_t> out;
  for (int row = 0; row < rows; ++row) {
    const uint8_t* rowCells = cells.data() + size_t(row) * size_t(columns) * 2;
    int cell = 0;
    for (Run run : CheapestRuns(rowCells, columns)) {
      WriteRun(rowCells + 2 * cell, run, out);
      cell += run.length;
    }
  }
  return out;
}
