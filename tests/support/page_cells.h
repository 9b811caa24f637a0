// Pages in the capture tool's --text form, read back cell by cell and compared: the golden pages
// against the capture tool, and DOSBox against the virtual PC.
#pragma once

#include <string>
#include <vector>

// A page: the header, then rows of cells. A character is one code point as UTF-8, an attribute two
// hex digits.
struct Page {
  std::string header;
  std::vector<std::vector<std::string>> characters, attributes;
};

Page ParsePage(const std::string& text);

// The cells that differ, the first few of them spelled out; empty when none does.
std::string CellDifferences(const Page& expected, const Page& got);
