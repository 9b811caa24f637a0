// quorvale as a door with the drop files boards write: the caller's time left (or --for) makes the
// advertisement leave at that moment as after a key, which the capture tool shows with two keys
// pressed then; a caller without ANSI gets the page as plain ASCII text, with no escape at all;
// a file that cannot be used is one line and exit status 2.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "caller_terminal_model.h"
#include "drop_file.h"
#include "host/terminal_protocol/terminal_charset.h"
#include "host/text/utf8.h"
#include "loopback_port.h"
#include "tests/support/child_process.h"
#include "telnet_test_client.h"

namespace {

const char TimeOfDay[] = "QUORVALE_TIME=21:00:00.00";

std::string CaptureText(const std::string& keys, const std::string& moment) {
  return OutputOf(std::string(CAPTURE_TOOL) + " --time 21:00:00.00 --keys '" + keys + "' --text " + moment + "=-");
}

// A DOOR.SYS of 31 lines as a board writes it, CR LF and a trailing blank or two.
std::string DoorSys(const std::string& seconds, const std::string& minutes, const std::string& graphics) {
  const std::string lines[] = {"COM1:", "38400", "8", "5", "38400", "Y", "Y", "Y", "Y", "A Caller", "Lewisville", "1", "2",
                               "PASSWORD", "110", "1", "03/14/88", seconds, minutes, graphics, "23", "Y", "1", "1",
                               "01/01/99", "1", "Z", "0", "0", "0", "999999"};
  std::string text;
  for (const std::string& line : lines) text += line + "  \r\n";
  return text;
}

std::string Dorinfo(const std::string& graphics, const std::string& minutes) {
  return "THE BOARD\r\nSYSOP\r\nNAME\r\nCOM0\r\n0 BAUD,N,8,1\r\n 0\r\nA\r\nCALLER\r\nTOWN\r\n" + graphics + "\r\n10\r\n" +
         minutes + "\r\n-1\r\n";
}

std::string Door32Local(const std::string& emulation, const std::string& minutes) {
  return "0\r\n0\r\n38400\r\nThe Board 1.0\r\n1\r\nA Caller\r\nCaller\r\n10\r\n" + minutes + "\r\n" + emulation + "\r\n4\r\n";
}

// The page's characters as a terminal without ANSI gets them: code page 437's shapes in ASCII, each
// row without its trailing blanks.
std::vector<std::string> AsciiRows(const Page& page) {
  std::vector<std::string> rows;
  for (const std::vector<std::string>& cells : page.characters) {
    std::string row;
    for (const std::string& cell : cells) {
      Utf8Step step = DecodeUtf8Step(reinterpret_cast<const uint8_t*>(cell.data()), cell.size());
      row += AsciiShape(step.character);
    }
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  while (!rows.empty() && rows.front().empty()) rows.erase(rows.begin());
  return rows;
}

// The rows of the last page a plain-text caller was sent: the text after the last blank line that
// two pages are kept apart by, which a page of its own never holds at its top.
std::vector<std::string> LastPlainPage(const std::string& sent, size_t rows) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = sent.find("\r\n", start)) != std::string::npos; start = end + 2) lines.push_back(sent.substr(start, end - start));
  if (lines.size() > rows) lines.erase(lines.begin(), lines.end() - long(rows));
  while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  return lines;
}

struct DoorRun {
  std::string sent, errors;
  int status = -1;
};

DoorRun RunDoor(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  ChildProcess door(arguments[0], std::vector<std::string>(arguments.begin() + 1, arguments.end()), environment,
                    PipesInOurSession);
  door.ReadUntil("", 40000);
  DoorRun run;
  run.status = door.WaitForExit(10000) ? door.WaitStatus() : -1;
  run.sent = door.Output();
  run.errors = door.Errors();
  return run;
}

struct LeaveCase {
  const char* name;
  std::string dropText;      // the file
  const char* option;        // --drop or --door32
  std::vector<std::string> more;  // other options
  const char* leaveKeys;     // the capture tool's keys that leave at the same moment
  const char* until;         // the machine stops there, in the wipe: the page of that moment
  bool ansi;
  const char* logged;        // what the line for the board's log names
};

TEST(DoorLeaves, AtTheCallersTimeLeftOrForWithTheWipe) {
  const LeaveCase cases[] = {
      {"DOOR.SYS, 5 seconds left", DoorSys("5", "0", "GR"), "--drop", {}, "5s x x", "6s", true,
       "door call on node 5 (DOOR.SYS; it names COM1, but the caller's line is standard input and output): exit status 124"},
      {"DOOR.SYS, no time left: leaves once the title is up", DoorSys("0", "0", "GR"), "--drop", {}, "x x", "5500ms", true,
       "door call on node 5 (DOOR.SYS;"},
      {"DOOR.SYS, --for before the time left", DoorSys("600", "10", "GR"), "--drop", {"--for", "4800ms"}, "4800ms x x",
       "6s", true, "node 5"},
      {"DOOR.SYS without ANSI (NG)", DoorSys("5", "0", "NG"), "--drop", {}, "5s x x", "6s", false, "node 5"},
      {"DOOR.SYS for a 7-bit caller (7E)", DoorSys("5", "0", "7E"), "--drop", {}, "5s x x", "6500ms", false, "node 5"},
      {"DORINFO1.DEF, ANSI, no time left", Dorinfo("1", "0"), "--drop", {}, "x x", "5500ms", true,
       "door call on node ? (DORINFO1.DEF)"},
      {"DORINFO1.DEF without ANSI", Dorinfo("0", "0"), "--drop", {}, "x x", "5500ms", false, "DORINFO1.DEF"},
      {"DOOR32.SYS, a local login, no time left", Door32Local("1", "0"), "--door32", {}, "x x", "5500ms", true,
       "door call on node 4 (DOOR32.SYS)"},
      {"DOOR32.SYS in ASCII", Door32Local("0", "0"), "--door32", {}, "x x", "5500ms", false, "node 4"},
  };
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dropFile = WriteDropFile(c.dropText);
    std::vector<std::string> arguments{QUORVALE};
    if (std::string(c.option) == "--drop") arguments.push_back("--door");
    arguments.insert(arguments.end(), {c.option, dropFile});
    arguments.insert(arguments.end(), c.more.begin(), c.more.end());
    DoorRun run = RunDoor(arguments, {TimeOfDay, std::string("QUORVALE_UNTIL=") + c.until});
    unlink(dropFile.c_str());
    ASSERT_TRUE(WIFEXITED(run.status)) << run.errors;
    EXPECT_NE(run.errors.find(c.logged), std::string::npos) << run.errors;
    Page expected = ParsePage(CaptureText(c.leaveKeys, c.until));
    expected.header.clear();
    if (c.ansi) {
      CallerTerminalModel terminal(80, 25, CallerTerminalModel::Bytes::Cp437);
      terminal.Write(run.sent.substr(0, run.sent.rfind("\x1b[0m")));
      EXPECT_EQ(CellDifferences(expected, terminal.Shown(25)), "");
    } else {
      EXPECT_EQ(run.sent.find('\x1b'), std::string::npos) << "no escape sequence for a caller without ANSI";
      std::vector<std::string> rows = AsciiRows(expected);
      EXPECT_EQ(LastPlainPage(run.sent, rows.size()), rows);
    }
  }
}

// Without a stop: the whole way out, exit status 0, the credits' page left on the screen (in plain
// text too), and the log line says how it ended.
TEST(DoorLeaves, ByItselfWithExitStatus0) {
  for (bool ansi : {true, false}) {
    SCOPED_TRACE(ansi ? "ANSI" : "plain text");
    std::string dropFile = WriteDropFile(DoorSys("4", "0", ansi ? "GR" : "NG"));
    auto started = std::chrono::steady_clock::now();
    DoorRun run = RunDoor({QUORVALE, "--door", "--drop", dropFile}, {TimeOfDay});
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    unlink(dropFile.c_str());
    ASSERT_TRUE(WIFEXITED(run.status)) << run.errors;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_LT(seconds, 12) << "4 s left, the wipe and no more";
    EXPECT_NE(run.errors.find(": exit status 0, "), std::string::npos) << run.errors;
    EXPECT_NE(run.sent.find("%% coded by ombrastelle/halcyrex."), std::string::npos);
  }
}

// The board's telnet socket named in a DOOR32.SYS, its caller out of time: the same way out.
TEST(DoorLeaves, TheDoor32TelnetCallerOutOfTime) {
  int port = 0;
  int listening = LoopbackListener(port);
  TelnetTestClient caller = TelnetTestClient::Connect(port);
  pollfd waiting{listening, POLLIN, 0};
  poll(&waiting, 1, 10000);
  int board = accept(listening, nullptr, nullptr);
  close(listening);
  std::string dropFile = WriteDropFile("2\r\n" + std::to_string(board) + "\r\n115200\r\nBoard\r\n1\r\nA\r\nB\r\n10\r\n0\r\n1\r\n9\r\n");
  ChildProcess door(QUORVALE, {"--door32", dropFile}, {TimeOfDay, "QUORVALE_UNTIL=5500ms"}, PipesInOurSession);
  close(board);
  caller.AnswerUntil("ansi", 80, 25, "\x1b[c", 10000);
  caller.ReadToEnd(30000);
  int status = door.WaitForExit(10000) ? door.WaitStatus() : -1;
  unlink(dropFile.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << door.Errors();
  EXPECT_NE(door.Errors().find("door call on node 9 (DOOR32.SYS)"), std::string::npos) << door.Errors();
  std::string sent = caller.Decoded().data;
  CallerTerminalModel terminal(80, 25, CallerTerminalModel::Bytes::Cp437);
  terminal.Write(sent.substr(0, sent.rfind("\x1b[0m")));
  Page expected = ParsePage(CaptureText("x x", "5500ms"));
  expected.header.clear();
  EXPECT_EQ(CellDifferences(expected, terminal.Shown(25)), "");
}

TEST(DoorLeaves, AFileThatCannotBeUsedIsOneLineAndStatus2) {
  std::string empty = WriteDropFile(""), binary = WriteDropFile(std::string("COM1:\r\n\0\0\0", 10)),
              negative = WriteDropFile(DoorSys("-1", "0", "GR"));
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{QUORVALE, "--door", "--drop", "/nonexistent/DOOR.SYS"},
       "quorvale: cannot read the drop file /nonexistent/DOOR.SYS: No such file or directory\n"},
      {{QUORVALE, "--door", "--drop", empty}, "quorvale: the drop file " + empty + " is empty\n"},
      {{QUORVALE, "--door", "--drop", binary}, "quorvale: the drop file " + binary + " is not text (byte 00h on line 2)\n"},
      {{QUORVALE, "--door", "--drop", negative},
       "quorvale: the drop file " + negative +
           " has '-1' on line 18 for the seconds left, where a number from 0 to 5999940 goes\n"},
      {{QUORVALE, "--drop", negative}, "quorvale: --drop FILE goes with --door (--door32 names its own file)\n"},
      {{QUORVALE, "--door", "--drop", ""}, "quorvale: --drop: the drop file's name is empty\n"},
      {{QUORVALE, "--door", "--for", "soon"}, "quorvale: --for 'soon': expected a duration such as 90s or 1.5s\n"},
  };
  for (const auto& [arguments, message] : cases) {
    DoorRun run = RunDoor(arguments, {TimeOfDay});
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 2) << message;
    EXPECT_EQ(run.errors, message);
    EXPECT_EQ(run.sent, "") << "nothing reaches the caller";
  }
  for (const std::string& file : {empty, binary, negative}) unlink(file.c_str());
}

}  // namespace
