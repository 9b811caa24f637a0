// DOOR.SYS, DORINFOn.DEF and DOOR32.SYS as boards write them (CR LF or LF, trailing spaces, the
// 31- and 52-line DOOR.SYS, a lower-case name on Linux) and as they get them wrong, read into what
// the door goes by: the time left, ANSI or not, the screen length, the node.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "drop_file.h"
#include "host/caller/door32_drop_file.h"
#include "host/caller/door_call.h"
#include "host/caller/door_drop_file.h"
#include "host/caller/drop_file_lines.h"
#include "tests/support/temporary_path.h"

namespace {

// A DOOR.SYS's lines 1 to 31, with comm port, node, seconds and minutes left, graphics and page
// length in their places; more lines up to 52 for the long form.
std::vector<std::string> DoorSysLines(const std::string& port, const std::string& node, const std::string& seconds,
                                      const std::string& minutes, const std::string& graphics,
                                      const std::string& pageLength, bool longForm) {
  std::vector<std::string> lines = {port, "38400", "8", node, "38400", "Y", "Y", "Y", "Y", "Rick Caller",
                                    "Lewisville, Tx.", "214 221-7814", "214 221-7814", "SECRET", "110", "1456",
                                    "03/14/88", seconds, minutes, graphics, pageLength, "Y", "1234567", "7",
                                    "01/01/99", "1", "Z", "0", "0", "0", "999999"};
  if (longForm)
    for (const char* more : {"10/22/88", "C:\\BBS\\MAIN", "C:\\BBS\\GEN", "Sysop", "Rick", "00:05", "Y", "N", "Y", "14",
                             "0", "01/01/27", "12:00", "12:30", "32768", "0", "0", "0", "Comment", "0", "0"})
      lines.push_back(more);
  return lines;
}

std::vector<std::string> DorinfoLines(const std::string& port, const std::string& graphics, const std::string& minutes) {
  return {"The Board", "Sysop", "Name", port, "2400 BAUD,N,8,1", " 0", "JOSE", "CALLER", "Middletown NY", graphics, "10",
          minutes, "-1"};
}

std::vector<std::string> WithoutLastLine(std::vector<std::string> lines) {
  lines.pop_back();
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, const std::string& end, const std::string& trailing = "") {
  std::string text;
  for (const std::string& line : lines) text += line + trailing + end;
  return text;
}

// A file named name in a folder of its own.
struct NamedFile {
  NamedFile(const std::string& name, const std::string& text) {
    std::string folder = TemporaryPath("drop_files_XXXXXX");
    dir = mkdtemp(folder.data());
    path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
  }
  ~NamedFile() {
    for (const char* name : {"DOOR.SYS", "door.sys", "DORINFO3.DEF", "dorinfo3.def", "DORINFO1.DEF", "dorinfo.txt"})
      unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());
  }
  std::string dir, path;
};

struct GoodCase {
  const char* name;
  const char* fileName;
  std::string text;
  const char* format;
  int node;  // -1: none
  uint64_t secondsLeft;
  bool ansi;
  int screenRows;
  const char* comPort;
};

TEST(DoorDropFile, WhatBoardsWrite) {
  const GoodCase cases[] = {
      {"the 52-line DOOR.SYS, CR LF", "DOOR.SYS", Joined(DoorSysLines("COM1:", "3", "7560", "126", "GR", "23", true), "\r\n"),
       "DOOR.SYS", 3, 7560, true, 23, "COM1"},
      {"the 31-line DOOR.SYS, LF and trailing spaces", "door.sys",
       Joined(DoorSysLines("COM0:", "12", "300", "5", "NG", "50", false), "\n", "   "), "DOOR.SYS", 12, 300, false, 50, ""},
      {"DOOR.SYS with 7E and a lower-case com port", "DOOR.SYS",
       Joined(DoorSysLines("com2:", "1", "60", "1", "7E", "24", false), "\r\n"), "DOOR.SYS", 1, 60, false, 24, "COM2"},
      {"DOOR.SYS whose seconds run past its minutes", "DOOR.SYS",
       Joined(DoorSysLines("COM0:", "1", "99999", "2", "GR", "0", true), "\r\n"), "DOOR.SYS", 1, 179, true, 0, ""},
      {"DOOR.SYS with a DOS end-of-file byte", "DOOR.SYS",
       Joined(DoorSysLines("COM0:", "2", "0", "0", "GR", "25", false), "\r\n") + "\x1a", "DOOR.SYS", 2, 0, true, 25, ""},
      {"DORINFO3.DEF: node 3 from its name", "DORINFO3.DEF", Joined(DorinfoLines("COM1", "1", "45"), "\r\n"),
       "DORINFO3.DEF", 3, 2700, true, 0, "COM1"},
      {"dorinfo3.def, plain text, without its last line", "dorinfo3.def",
       Joined(WithoutLastLine(DorinfoLines("COM0", "0", "10")), "\n", " "),
       "DORINFO3.DEF", 3, 600, false, 0, ""},
      {"a DORINFO under another name has no node", "dorinfo.txt", Joined(DorinfoLines("COM0", "2", "1"), "\r\n"),
       "DORINFO1.DEF", -1, 60, true, 0, ""},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.name);
    NamedFile file(c.fileName, c.text);
    DropFacts facts;
    std::string error;
    ASSERT_TRUE(ReadDoorDrop(file.path, facts, error)) << error;
    EXPECT_EQ(facts.format, c.format);
    EXPECT_EQ(facts.node.value_or(-1), c.node);
    ASSERT_TRUE(facts.secondsLeft.has_value());
    EXPECT_EQ(*facts.secondsLeft, c.secondsLeft);
    EXPECT_EQ(facts.ansi, c.ansi);
    EXPECT_EQ(facts.screenRows, c.screenRows);
    EXPECT_EQ(facts.comPort, c.comPort);
  }
}

// The board's configuration says DOOR.SYS, the board on Linux wrote door.sys (and the other way).
TEST(DoorDropFile, TheNameInTheOtherCase) {
  NamedFile lower("door.sys", Joined(DoorSysLines("COM0:", "4", "10", "0", "GR", "25", false), "\n"));
  DropFacts facts;
  std::string error;
  EXPECT_TRUE(ReadDoorDrop(lower.dir + "/DOOR.SYS", facts, error)) << error;
  EXPECT_EQ(facts.node, 4);
}

struct BadCase {
  const char* name;
  std::string text;
  const char* says;
};

TEST(DoorDropFile, FilesThatCannotBeUsed) {
  std::vector<std::string> doorSys = DoorSysLines("COM1:", "3", "7560", "126", "GR", "23", false);
  auto with = [&doorSys](int line, const std::string& value) {
    std::vector<std::string> changed = doorSys;
    changed[size_t(line - 1)] = value;
    return Joined(changed, "\r\n");
  };
  const BadCase cases[] = {
      {"empty", "", "is empty"},
      {"blank lines only", "\r\n  \r\n", "is empty"},
      {"binary", std::string("COM1:\r\n\0\x01\x02", 10), "is not text (byte 00h on line 2)"},
      {"neither kind", "Hello\nWorld\n", "is neither a DOOR.SYS"},
      {"a short DOOR.SYS", Joined(std::vector<std::string>(doorSys.begin(), doorSys.begin() + 19), "\r\n"),
       "is short: a DOOR.SYS has 31 or 52 lines"},
      {"a short DORINFO", "The Board\nSysop\nName\nCOM1\n2400 BAUD,N,8,1\n", "is short: a DORINFO1.DEF has 13 lines"},
      {"negative seconds left", with(18, "-60"), "has '-60' on line 18 for the seconds left"},
      {"minutes left out of range", with(19, "100000"), "has '100000' on line 19 for the minutes left"},
      {"a node that is no number", with(4, "one"), "has 'one' on line 4 for the node"},
      {"a page length out of range", with(21, "999"), "has '999' on line 21 for the page length"},
      {"a graphics mode of another kind", with(20, "R\xe9P"), "has 'R\\xe9P' on line 20 for the graphics mode"},
      {"an escape sequence", with(10, "\x1b]0;pwned\x07"), "is not text (byte 1Bh on line 10)"},
      {"DORINFO graphics out of range", Joined(DorinfoLines("COM1", "7", "45"), "\r\n"), "on line 10 for the graphics"},
      {"DORINFO minutes negative", Joined(DorinfoLines("COM1", "1", "-5"), "\r\n"), "on line 12 for the minutes left"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = WriteDropFile(c.text);
    DropFacts facts;
    std::string error;
    EXPECT_FALSE(ReadDoorDrop(path, facts, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.rfind("the drop file " + path, 0), 0u) << error;
    EXPECT_EQ(error.find('\x1b'), std::string::npos) << "the file's bytes are quoted: " << error;
    unlink(path.c_str());
  }
}

// A drop file is read from its first few KB: good lines before much else are read, and what is no
// regular file is refused without being read or waited on.
TEST(DoorDropFile, ReadWithABound) {
  std::string huge = WriteDropFile(Joined(DoorSysLines("COM1:", "3", "60", "1", "GR", "23", true), "\r\n") +
                                   std::string(1 << 20, 'x'));
  DropFacts facts;
  std::string error;
  EXPECT_TRUE(ReadDoorDrop(huge, facts, error)) << error;
  EXPECT_EQ(facts.node, 3);
  unlink(huge.c_str());
  std::string fifo = TemporaryPath("drop_fifo_XXXXXX");
  ASSERT_NE(mkdtemp(fifo.data()), nullptr);
  std::string fifoPath = fifo + "/DOOR.SYS";
  ASSERT_EQ(mkfifo(fifoPath.c_str(), 0600), 0);
  const std::pair<std::string, std::string> cases[] = {
      {"/dev/zero", "it is a character device"},
      {fifoPath, "it is a FIFO"},
      {"/tmp", "it is a folder"},
      {"/nonexistent/DOOR.SYS", "cannot read the drop file /nonexistent/DOOR.SYS: No such file or directory"},
  };
  for (const auto& [path, says] : cases) {
    EXPECT_FALSE(ReadDoorDrop(path, facts, error)) << path;
    EXPECT_NE(error.find(says), std::string::npos) << error;
  }
  unlink(fifoPath.c_str());
  rmdir(fifo.c_str());
}

TEST(Door32DropFile, TheCallersFacts) {
  struct Door32Case {
    const char* name;
    std::string text;
    std::optional<uint64_t> secondsLeft;
    bool ansi;
    std::optional<int> node;
    const char* says;  // nullptr: a good file
  };
  const Door32Case cases[] = {
      {"as Mystic writes it", "0\r\n0\r\n38400\r\nMystic 1.12\r\n1\r\nA Caller\r\nCaller\r\n100\r\n45\r\n1\r\n7\r\n", 2700,
       true, 7, nullptr},
      {"ASCII, LF and trailing spaces", "0 \n0 \n0 \nThe Board \n1 \nA \nB \n10 \n3 \n0 \n2 \n", 180, false, 2, nullptr},
      {"without lines 9 to 11", "0\n0\n38400\n", std::nullopt, true, std::nullopt, nullptr},
      {"ended by DOS's end-of-file byte", "0\r\n0\r\n0\r\nB\r\n1\r\nA\r\nB\r\n10\r\n3\r\n1\r\n4\x1a", 180, true, 4,
       nullptr},
      {"no time left", "0\n0\n0\nB\n1\nA\nB\n10\n0\n1\n1\n", 0, true, 1, nullptr},
      {"a negative time left", "0\n0\n0\nB\n1\nA\nB\n10\n-1\n1\n1\n", 0, true, 0, "on line 9 for the minutes left"},
      {"an emulation that is no number", "0\n0\n0\nB\n1\nA\nB\n10\n5\nANSI\n1\n", 0, true, 0, "on line 10 for the emulation"},
      {"a node out of range", "0\n0\n0\nB\n1\nA\nB\n10\n5\n1\n70000\n", 0, true, 0, "on line 11 for the node"},
  };
  for (const Door32Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = WriteDropFile(c.text);
    Door32Drop drop;
    std::string error;
    bool read = ReadDoor32Drop(path, drop, error);
    unlink(path.c_str());
    if (c.says) {
      EXPECT_FALSE(read);
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(drop.facts.secondsLeft, c.secondsLeft);
    EXPECT_EQ(drop.facts.ansi, c.ansi);
    EXPECT_EQ(drop.facts.node, c.node);
  }
}

// The door's line for the board's log names the node and the file, and a COM port that is not used.
TEST(DoorCallName, NamesTheNodeAndWhatIsNotUsed) {
  DropFacts doorSys;
  doorSys.format = "DOOR.SYS";
  doorSys.node = 3;
  doorSys.comPort = "COM1";
  EXPECT_EQ(DoorCallName(doorSys, true),
            "door call on node 3 (DOOR.SYS; it names COM1, but the caller's line is standard input and output)");
  DropFacts door32;
  door32.format = "DOOR32.SYS";
  EXPECT_EQ(DoorCallName(door32, false), "door call on node ? (DOOR32.SYS)");
}

}  // namespace
