// Whole runs of the advertisement in the capture tool, each page compared cell for cell with its
// golden page in tests/golden/. The cases are the table tests/golden/cases.txt, from which
// tools/update_golden_pages.sh rewrites the golden pages after a deliberate change.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string GoldenDir = GOLDEN_DIR;

struct GoldenCase {
  std::string name, adapter, timeOfDay, keys, moment, file;
  std::string problem;  // a line of the table that is not one case
};

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '|');) fields.push_back(Trim(field));
  return fields;
}

std::vector<GoldenCase> ReadCases() {
  std::vector<GoldenCase> cases;
  std::ifstream in(GoldenDir + "/cases.txt");
  if (!in) return {{"cases_txt", "", "", "", "", "", "no " + GoldenDir + "/cases.txt"}};
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::string text = Trim(line);
    if (text.empty() || text[0] == '#') continue;
    std::vector<std::string> f = Fields(text);
    if (f.size() != 6 || f[0].empty() || f[5].empty())
      cases.push_back({"line_" + std::to_string(number), "", "", "", "", "", "cases.txt line " + std::to_string(number) + " is not six fields: " + text});
    else
      cases.push_back({f[0], f[1], f[2], f[3], f[4], f[5], ""});
  }
  return cases;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct Capture {
  int status;
  std::string page;
};

Capture RunCase(const GoldenCase& c) {
  std::string command = std::string(CAPTURE_TOOL) + " --adapter " + Quoted(c.adapter) + " --time " + Quoted(c.timeOfDay) +
                        " --keys " + Quoted(c.keys) + " --text " + Quoted(c.moment + "=-");
  Capture capture;
  std::FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) capture.page.append(buffer, got);
  int status = pclose(pipe);
  capture.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return capture;
}

// A page in the capture tool's text form: the header, then rows of cells. A character is one code
// point as UTF-8, an attribute two hex digits.
struct Page {
  std::string header;
  std::vector<std::vector<std::string>> characters, attributes;
};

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

std::string Cell(const std::vector<std::vector<std::string>>& characters, const std::vector<std::vector<std::string>>& attributes,
                 size_t row, size_t column) {
  bool hasCharacter = row < characters.size() && column < characters[row].size();
  bool hasAttribute = row < attributes.size() && column < attributes[row].size();
  if (!hasCharacter && !hasAttribute) return "no cell";
  return (hasCharacter ? "'" + characters[row][column] + "'" : "no character") + " " + (hasAttribute ? attributes[row][column] : "--");
}

// The cells that differ, the first few of them spelled out.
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

void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

class GoldenPage : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenPage, ShowsItsPageCellForCell) {
  const GoldenCase& c = GetParam();
  ASSERT_EQ(c.problem, "");
  std::string goldenText = ReadFile(GoldenDir + "/" + c.file);
  ASSERT_FALSE(goldenText.empty()) << c.name << ": no golden page " << GoldenDir << "/" << c.file;
  Capture capture = RunCase(c);
  ASSERT_EQ(capture.status, 0) << c.name << ": the capture tool's exit status (the run must end on its own)";
  Page expected = ParsePage(goldenText), got = ParsePage(capture.page);
  EXPECT_EQ(got.header, expected.header) << c.name << ": the header line";
  EXPECT_EQ(got.characters.size(), expected.characters.size()) << c.name << ": rows";
  std::string differences = CellDifferences(expected, got);
  if (!differences.empty())
    ADD_FAILURE() << c.name << " against " << c.file << ": " << differences
                  << "\n(after a deliberate change: tools/update_golden_pages.sh BUILD_DIR, then review git diff)";
}

std::string ParameterName(const testing::TestParamInfo<GoldenCase>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenPage, testing::ValuesIn(ReadCases()), ParameterName);

TEST(GoldenPages, EveryPageFileBelongsToACaseAndNoTwoCasesShareAName) {
  std::set<std::string> files, names;
  for (const GoldenCase& c : ReadCases()) {
    files.insert(c.file);
    EXPECT_TRUE(names.insert(ParameterName({c, 0})).second) << "two cases named " << c.name;
  }
  DIR* dir = opendir(GoldenDir.c_str());
  ASSERT_NE(dir, nullptr) << GoldenDir;
  while (dirent* entry = readdir(dir)) {
    std::string file = entry->d_name;
    if (file.size() > 4 && file.substr(file.size() - 4) == ".txt" && file != "cases.txt") {
      EXPECT_EQ(files.count(file), 1u) << file << " is in no case of cases.txt";
    }
  }
  closedir(dir);
}

}  // namespace
