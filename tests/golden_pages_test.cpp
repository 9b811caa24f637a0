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

#include "tests/support/page_cells.h"
#include "tests/support/read_file.h"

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
