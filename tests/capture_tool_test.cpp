// The capture tool as a person runs it: options, errors, the text page and the event log.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include "tests/support/read_file.h"

namespace {

struct Outcome {
  int status;
  std::string output, errors;
};

Outcome Capture(const std::string& arguments) {
  // Each test runs as a process of its own, side by side with the others: a file of its own.
  static int calls = 0;
  std::string errorsPath = testing::TempDir() + "capture_errors_" + std::to_string(getpid()) + "_" + std::to_string(++calls) + ".txt";
  std::string command = std::string(CAPTURE_TOOL) + " " + arguments + " 2>" + errorsPath;
  Outcome outcome;
  std::FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, got);
  int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream errors(errorsPath);
  std::stringstream text;
  text << errors.rdbuf();
  outcome.errors = text.str();
  return outcome;
}

TEST(CaptureTool, BadOptionsGetOneLineNamingThemAndStatusTwo) {
  const char* cases[][2] = {
      {"--keys \"1s sesame\"", "'sesame'"},
      {"--keys \"1x\"", "'1x'"},
      {"--text 4=page.txt", "--text '4=page.txt'"},
      {"--png soon=a.png", "--png 'soon=a.png'"},
      {"--adapter hercules", "--adapter 'hercules'"},
      {"--until forever", "--until 'forever'"},
      {"--time 25:00:00.00", "--time '25:00:00.00'"},
      {"--frobnicate", "'--frobnicate'"},
      {"--keys", "--keys needs a value"},
  };
  for (auto& c : cases) {
    Outcome outcome = Capture("--events - " + std::string(c[0]));
    EXPECT_EQ(outcome.status, 2) << c[0];
    EXPECT_NE(outcome.errors.find(c[1]), std::string::npos) << c[0] << ": " << outcome.errors;
    EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << c[0];
    EXPECT_EQ(outcome.output, "") << "the machine never started: " << c[0];
  }
}

TEST(CaptureTool, WritesThePageAsTextWithItsHeaderAndTheEventLog) {
  std::string page = testing::TempDir() + "capture_page_" + std::to_string(getpid()) + ".txt";
  Outcome outcome = Capture("--time 12:00:00.00 --keys \"9s x\" --text exit=" + page + " --events -");
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  std::string text = ReadFile(page);
  std::istringstream lines(text);
  std::string header;
  std::getline(lines, header);
  EXPECT_EQ(header.rfind("mode=3 rows=25 cursor=", 0), 0u) << header;
  int rows = 0;
  for (std::string line; std::getline(lines, line);) ++rows;
  EXPECT_EQ(rows, 50) << "25 rows of characters, 25 of attributes";
  EXPECT_NE(outcome.output.find(" exit 0\n"), std::string::npos) << outcome.output;
}

TEST(CaptureTool, StopsAtUntilWhenTheProgramRunsOn) {
  // Without a key the advertisement waits; the capture ends at --until with its own status. A run
  // that ends by itself (status 0) is the fault this looks for.
  Outcome outcome = Capture("--until 2s --keys \"\"");
  EXPECT_EQ(outcome.status, 124) << "124: stopped at --until; 0: the program ended without waiting for a key";
  EXPECT_NE(outcome.errors.find("stopped at 2.0"), std::string::npos) << outcome.errors;
}

// Keys the run never reaches (after the program's end, or after --until) are named on stderr.
TEST(CaptureTool, SaysWhichKeysComeTooLate) {
  struct LateCase {
    std::string arguments;
    std::vector<std::string> named;  // the late keys, as the script writes them
    const char* reason;
  };
  const LateCase cases[] = {
      {"--keys \"5s x 7s i esc\"", {"'i' at 12.000s", "'esc' at 12.000s"}, "the program ended"},
      {"--until 3s --keys \"2s 2s I\"", {"'I' at 4.000s"}, "--until stopped the machine"},
      {"--keys \"5s x\"", {}, nullptr},
  };
  for (const LateCase& c : cases) {
    Outcome outcome = Capture("--time 12:00:00.00 " + c.arguments);
    size_t lines = std::count(outcome.errors.begin(), outcome.errors.end(), '\n');
    size_t expectedLines = c.named.size() + (c.arguments.find("--until") != std::string::npos ? 1 : 0);
    EXPECT_EQ(lines, expectedLines) << c.arguments << ": " << outcome.errors;
    for (const std::string& key : c.named) {
      EXPECT_NE(outcome.errors.find("the key " + key + " is never pressed: " + c.reason), std::string::npos)
          << c.arguments << ": " << outcome.errors;
    }
  }
}

}  // namespace
