#include "tests/support/page_cells.h"

#include <algorithm>
#include <sstream>

namespace {

std::vector<std::string> CharacterCells(const std::string& line) {
  std::vector<std::string> cells;
  for (size_t i = 0; i < line.size();) {
    unsigned char lead = static_cast<unsigned char>(line[i]);
    size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    cells.push_back(line.substr(i, length));
    i += length;
  }
  return cells;
}

std::vector<std::string> AttributeCells(const std::string& line) {
  std::vector<std::string> cells;
  for (size_t i = 0; i < line.size(); i += 2) cells.push_back(line.substr(i, 2));
  return cells;
}

std::string Cell(const std::vector<std::vector<std::string>>& characters, const std::vector<std::vector<std::string>>& attributes,
                 size_t row, size_t column) {
  bool hasCharacter = row < characters.size() && column < characters[row].size();
  bool hasAttribute = row < attributes.size() && column < attributes[row].size();
  if (!hasCharacter && !hasAttribute) return "no cell";
  return (hasCharacter ? "'" + characters[row][column] + "'" : "no character") + " " + (hasAttribute ? attributes[row][column] : "--");
}

}  // namespace

Page ParsePage(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  Page page;
  if (lines.empty()) return page;
  page.header = lines[0];
  size_t rows = (lines.size() - 1) / 2;
  for (size_t row = 0; row < rows; ++row) {
    page.characters.push_back(CharacterCells(lines[1 + row]));
    page.attributes.push_back(AttributeCells(lines[1 + rows + row]));
  }
  return page;
}

std::string CellDifferences(const Page& expected, const Page& got) {
  const size_t Shown = 8;
  size_t rows = std::max(expected.characters.size(), got.characters.size()), count = 0;
  std::string shown;
  for (size_t row = 0; row < rows; ++row) {
    auto width = [row](const Page& page) {
      if (row >= page.characters.size()) return size_t(0);
      return std::max(page.characters[row].size(), page.attributes[row].size());
    };
    for (size_t column = 0; column < std::max(width(expected), width(got)); ++column) {
      std::string want = Cell(expected.characters, expected.attributes, row, column);
      std::string have = Cell(got.characters, got.attributes, row, column);
      if (want == have) continue;
      if (++count <= Shown)
        shown += "\n  row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) + ": expected " + want + ", got " + have;
    }
  }
  if (count == 0) return "";
  return std::to_string(count) + " cells differ" + (count > Shown ? ", the first " + std::to_string(Shown) : std::string()) + ":" + shown;
}

