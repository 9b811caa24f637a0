// quorvale.zip, the DOS release, as a board's file area and a caller's PC take it: exactly its
// three files under their 8.3 names, made on DOS; FILE_ID.DIZ within what file areas show; both texts
// in code page 437 with CR LF line ends; and the QUORVALE.COM taken out of it playing in DOSBox as the
// program plays on the virtual PC.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/text/cp437.h"
#include "host/keys/key_script.h"
#include "tests/dos/dosbox_machine.h"
#include "tests/support/missing_tool.h"
#include "tests/support/page_cells.h"
#include "tests/support/read_file.h"
#include "quorvale_version.h"
#include "tests/support/temporary_path.h"

namespace {

// What a command writes to standard output, and whether it ended with status 0.
bool Output(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  int status = pclose(pipe);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HaveUnzip() { return std::system("command -v unzip >/dev/null 2>&1") == 0; }

std::string Member(const std::string& name) {
  std::string bytes;
  EXPECT_TRUE(Output(std::string("unzip -p '") + DOS_RELEASE_ZIP + "' " + name, bytes)) << name << " in " << DOS_RELEASE_ZIP;
  return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A DOS text's lines as UTF-8, or a failure naming the first line that does not end in CR LF or
// holds a control byte.
testing::AssertionResult DosTextAsUtf8(const std::string& name, const std::string& bytes, std::string& utf8) {
  utf8.clear();
  if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0)
    return testing::AssertionFailure() << name << " does not end with CR LF";
  int number = 0;
  for (const std::string& line : Lines(bytes)) {
    ++number;
    if (line.empty() || line.back() != '\r') return testing::AssertionFailure() << name << " line " << number << " ends in LF alone";
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      uint8_t code = uint8_t(line[i]);
      if (code < 0x20 || code == 0x7F)
        return testing::AssertionFailure() << name << " line " << number << " holds the control byte " << int(code);
      utf8 += Cp437ToUtf8(code);
    }
    utf8 += '\n';
  }
  return testing::AssertionSuccess();
}

TEST(DosRelease, HoldsExactlyItsThreeFilesMadeOnDos) {
  if (!HaveUnzip()) SKIP_FOR_MISSING_TOOL() << "no unzip (Debian's package unzip)";
  std::string names;
  ASSERT_TRUE(Output(std::string("unzip -Z1 '") + DOS_RELEASE_ZIP + "'", names)) << DOS_RELEASE_ZIP;
  EXPECT_EQ(names, "FILE_ID.DIZ\nQUORVALE.COM\nREADME.TXT\n");
  // zipinfo's third column is the system the entry was made on: fat, for PKUNZIP and its kin.
  std::string listing;
  ASSERT_TRUE(Output(std::string("unzip -Z -s '") + DOS_RELEASE_ZIP + "'", listing));
  for (const std::string& line : Lines(listing)) {
    std::istringstream fields(line);
    std::string mode, version, system;
    fields >> mode >> version >> system;
    if (mode.size() == 7 && mode[0] == '-') {
      EXPECT_EQ(system, "fat") << line;
    }
  }
}

TEST(DosRelease, ProgramIsTheOneBuilt) {
  if (!HaveUnzip()) SKIP_FOR_MISSING_TOOL() << "no unzip (Debian's package unzip)";
  std::string built = ReadFile(QUORVALE_COM);
  ASSERT_FALSE(built.empty()) << QUORVALE_COM;
  EXPECT_TRUE(Member("QUORVALE.COM") == built) << "QUORVALE.COM in the release differs from " << QUORVALE_COM;
}

// Both texts: code page 437 with CR LF, each the same text as its source (in UTF-8, with LF).
TEST(DosRelease, TextsAreCodePage437WithCrLf) {
  if (!HaveUnzip()) SKIP_FOR_MISSING_TOOL() << "no unzip (Debian's package unzip)";
  const struct {
    const char* member;
    const char* source;
  } texts[] = {{"FILE_ID.DIZ", DOS_TEXTS "/file_id.diz"}, {"README.TXT", DOS_TEXTS "/readme.txt"}};
  for (const auto& text : texts) {
    std::string utf8;
    ASSERT_TRUE(DosTextAsUtf8(text.member, Member(text.member), utf8));
    EXPECT_EQ(utf8, ReadFile(text.source)) << text.member << " against " << text.source;
  }
}

// What a board's file area shows of an upload: at most 10 lines of at most 45 columns, naming the
// board and what the file is.
TEST(DosRelease, DescriptionFitsAFileArea) {
  if (!HaveUnzip()) SKIP_FOR_MISSING_TOOL() << "no unzip (Debian's package unzip)";
  std::vector<std::string> lines = Lines(Member("FILE_ID.DIZ"));
  EXPECT_LE(lines.size(), 10u);
  std::string text;
  for (const std::string& line : lines) {
    std::string shown = line.substr(0, line.find('\r'));
    EXPECT_LE(shown.size(), 45u) << "FILE_ID.DIZ: " << line;
    text += shown + "\n";
  }
  for (const char* word : {"QUORVALE", "BBS", "ADVERTISEMENT", "v" QUORVALE_VERSION})
    EXPECT_NE(text.find(word), std::string::npos) << "FILE_ID.DIZ does not say " << word;
}

// The archived program, taken out as a caller would, plays in DOSBox: a key during the reveal ends
// it, and the last page is the virtual PC's, cell for cell, with the same exit code.
TEST(DosRelease, ArchivedProgramPlaysInDosboxAsOnTheVirtualPc) {
  if (!HaveUnzip()) SKIP_FOR_MISSING_TOOL() << "no unzip (Debian's package unzip)";
  if (FindDosbox().empty()) SKIP_FOR_MISSING_TOOL() << NoDosboxMessage;
  std::string folder = TemporaryPath("quorvale-release-XXXXXX");
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string com = std::string(folder) + "/QUORVALE.COM", page = std::string(folder) + "/page.txt";
  ASSERT_EQ(std::system(("cd " + std::string(folder) + " && unzip -q '" DOS_RELEASE_ZIP "' QUORVALE.COM").c_str()), 0);

  // The key on a tick's edge, where both machines take it alike (in the reveal the ticks draw nothing).
  const uint64_t keyUs = TickStartUs(TickAtOrAfterUs(1000000));
  const uint32_t nine = 21 * 360000;
  std::string error;
  DosboxRunOptions options;
  options.run.startCentiseconds = nine;
  options.run.keys = *ParseKeyScript(std::to_string(keyUs) + "us x", error);
  options.run.untilUs = 60000000;
  options.shots = {std::nullopt};
  options.cycles = 20000;
  options.timeoutSeconds = 120;
  DosboxRunResult dos = RunInDosbox(com, DOS_RUNNER_COM, DOSBOX_CLOCK_SHIM, options);

  const std::string capture = std::string(CAPTURE_TOOL) + " --time 21:00:00.00 --keys '" + std::to_string(keyUs) +
                              "us x' --text exit=" + page;
  int status = std::system(capture.c_str());
  std::string expected = ReadFile(page);
  unlink(page.c_str());
  unlink(com.c_str());
  rmdir(folder.c_str());

  ASSERT_EQ(dos.problem, "");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(dos.exitCode, WEXITSTATUS(status)) << "exit codes, DOSBox against the virtual PC";
  ASSERT_EQ(dos.pages.size(), 1u);
  Page virtualPc = ParsePage(expected), dosbox = ParsePage(FormatDosboxPage(dos.pages[0]));
  EXPECT_EQ(dosbox.header, virtualPc.header);
  EXPECT_EQ(CellDifferences(virtualPc, dosbox), "");
}

}  // namespace
