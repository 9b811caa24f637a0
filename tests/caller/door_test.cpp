// DOOR32.SYS as boards write it and as they get it wrong, and the door run on the line it names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <tuple>
#include <vector>

#include "host/caller/door32_drop_file.h"
#include "host/caller/door_call.h"
#include "host/caller/drop_file_lines.h"
#include "drop_file.h"
#include "telnet_test_client.h"
#include "tests/support/temporary_path.h"

namespace {

struct Sockets {
  Sockets() { socketpair(AF_UNIX, SOCK_STREAM, 0, fds); }
  ~Sockets() {
    close(fds[0]);
    close(fds[1]);
  }
  int fds[2];
};

struct DropCase {
  const char* name;
  std::string text;     // $ stands for an open socket's number, % for a pipe's
  const char* failure;  // what the message says, nullptr when the file is good
  int commType;
};

const char Rest[] = "115200\nThe Board\n1\nA Caller\nCaller\n10\n60\n1\n1\n";

const DropCase DropCases[] = {
    {"telnet", std::string("2\n$\n") + Rest, nullptr, Door32Drop::Telnet},
    {"telnet written on DOS", "2\r\n$\r\n115200\r\n", nullptr, Door32Drop::Telnet},
    {"local", std::string("0\n0\n") + Rest, nullptr, Door32Drop::Local},
    {"the two lines alone", "2\n$", nullptr, Door32Drop::Telnet},
    {"empty", "", "is short", 0},
    {"no handle", "2\n", "is short", 0},
    {"serial", std::string("1\n$\n") + Rest, "comm type 1 (serial): quorvale takes 0 (local) or 2 (telnet)", 0},
    {"an unknown comm type", "3\n$\n", "comm type 3: quorvale takes 0 (local) or 2 (telnet)", 0},
    {"a comm type that is no number", "telnet\n$\n", "'telnet' for the comm type on line 1", 0},
    {"a handle that is no number", "2\nsock\n", "'sock' for the comm handle on line 2", 0},
    {"a handle that is a pipe", "2\n%\n", "comm handle %, which is not an open socket", 0},
    {"a handle that is not open", "2\n987\n", "comm handle 987, which is not an open socket", 0},
    // What the file holds is quoted in the message: never an escape sequence, and a NUL cuts nothing short.
    {"a title sequence for line 1", "\x1b]0;pwned\x07\n$\n", "has '\\x1b]0;pwned\\x07' for the comm type", 0},
    {"a NUL in line 1", std::string("2\0x\n$\n", 6), "has '2\\x00x' for the comm type on line 1, where", 0},
    // Only the first few KB are read: a line 1 that does not end within them is no line.
    {"a line 1 longer than any drop file", std::string(MaxDropFileBytes + 10, '2') + "\n$\n", "is short", 0},
    {"good lines before much else", "2\n$\n" + std::string(3 * MaxDropFileBytes, 'x'), nullptr, Door32Drop::Telnet},
};

std::string Replaced(std::string text, char mark, int fd) {
  for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 1, std::to_string(fd));
  return text;
}

TEST(Door32DropFile, Cases) {
  Sockets sockets;
  int pipe[2];
  ASSERT_EQ(pipe2(pipe, O_CLOEXEC), 0);
  for (const DropCase& test : DropCases) {
    std::string path = WriteDropFile(Replaced(Replaced(test.text, '$', sockets.fds[0]), '%', pipe[0]));
    Door32Drop drop;
    std::string error;
    bool read = ReadDoor32Drop(path, drop, error);
    if (test.failure) {
      EXPECT_FALSE(read) << test.name;
      std::string expected = Replaced(test.failure, '%', pipe[0]);
      EXPECT_NE(error.find(expected), std::string::npos) << test.name << ": " << error;
      EXPECT_NE(error.find(path), std::string::npos) << test.name << ": the message names the file: " << error;
    } else {
      EXPECT_TRUE(read) << test.name << ": " << error;
      EXPECT_EQ(drop.commType, test.commType) << test.name;
      if (drop.commType == Door32Drop::Telnet) {
        EXPECT_EQ(drop.handle, sockets.fds[0]) << test.name;
      }
    }
    unlink(path.c_str());
  }
  close(pipe[0]);
  close(pipe[1]);
}

TEST(Door32DropFile, AMissingFile) {
  Door32Drop drop;
  std::string error;
  EXPECT_FALSE(ReadDoor32Drop("/nonexistent/DOOR32.SYS", drop, error));
  EXPECT_EQ(error, "cannot read the drop file /nonexistent/DOOR32.SYS: No such file or directory");
}

// A path that names no regular file is refused at once, whatever it would give: a device without
// end, a FIFO that nobody writes (which would block for ever), a folder.
TEST(Door32DropFile, WhatIsNoRegularFile) {
  std::string folder = TemporaryPath("door32_folder_XXXXXX");
  ASSERT_TRUE(mkdtemp(folder.data()));
  std::string fifo = std::string(folder) + "/DOOR32.SYS";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<std::string, const char*> cases[] = {
      {"/dev/zero", "it is a character device, where a drop file is a file"},
      {fifo, "it is a FIFO, where a drop file is a file"},
      {folder, "it is a folder, where a drop file is a file"},
  };
  for (const auto& [path, reason] : cases) {
    Door32Drop drop;
    std::string error;
    EXPECT_FALSE(ReadDoor32Drop(path, drop, error)) << path;
    EXPECT_EQ(error, "cannot read the drop file " + path + ": " + reason);
  }
  // A file of 2 GB that holds nothing but zeros (sparse, so it costs no disk): its first KB, then "short".
  std::string huge = std::string(folder) + "/huge";
  int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_EQ(ftruncate(fd, off_t(2) << 30), 0);
  close(fd);
  Door32Drop drop;
  std::string error;
  EXPECT_FALSE(ReadDoor32Drop(huge, drop, error));
  EXPECT_NE(error.find(" is short"), std::string::npos) << error;
  unlink(huge.c_str());
  unlink(fifo.c_str());
  rmdir(folder.c_str());
}

// A door run as a board runs it: its exit status and what it wrote on standard error.
struct DoorRun {
  int status = -1;
  std::string errors;
};

// closing: descriptors the door starts without.
DoorRun RunDoorProgram(const char* program, const std::vector<std::string>& arguments, std::vector<int> closing = {}) {
  std::string errorPath = TemporaryPath("door_errors_XXXXXX");
  int errorFd = mkstemp(errorPath.data());
  pid_t pid = fork();
  if (pid == 0) {
    dup2(errorFd, STDERR_FILENO);
    for (int fd : closing) close(fd);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(127);
  }
  DoorRun run;
  waitpid(pid, &run.status, 0);
  std::ifstream errors(errorPath);
  std::getline(errors, run.errors, '\0');
  close(errorFd);
  unlink(errorPath.c_str());
  return run;
}

// quorvale itself, before any call: one line saying why, exit status 2. The descriptor that is no
// socket is the door's standard error, a file.
TEST(Door32Run, AFileThatCannotBeUsedEndsWithStatus2AndSaysWhy) {
  std::string serial = WriteDropFile("1\n3\n"), shortFile = WriteDropFile("2\n"),
              noSocket = WriteDropFile("2\n987\n"), notASocket = WriteDropFile("2\r\n2\r\n115200\r\n"),
              title = WriteDropFile("\x1b]0;pwned\x07\n3\n");
  const std::pair<std::string, std::string> cases[] = {
      {"/nonexistent/DOOR32.SYS", "quorvale: cannot read the drop file /nonexistent/DOOR32.SYS: No such file or directory\n"},
      {shortFile, "quorvale: the drop file " + shortFile +
                      " is short: DOOR32.SYS gives the comm type on line 1 and the comm handle on line 2\n"},
      {serial, "quorvale: the drop file " + serial + " names comm type 1 (serial): quorvale takes 0 (local) or 2 (telnet)\n"},
      {noSocket, "quorvale: the drop file " + noSocket + " names comm handle 987, which is not an open socket here\n"},
      {notASocket, "quorvale: the drop file " + notASocket + " names comm handle 2, which is not an open socket here\n"},
      {title, "quorvale: the drop file " + title + " has '\\x1b]0;pwned\\x07' for the comm type on line 1, where a number goes\n"},
      {"/dev/zero", "quorvale: cannot read the drop file /dev/zero: it is a character device, where a drop file is a file\n"},
      {"/tmp/\x1b[31m\n", "quorvale: cannot read the drop file /tmp/\\x1b[31m\\x0a: No such file or directory\n"},
  };
  for (const auto& [file, message] : cases) {
    DoorRun run = RunDoorProgram(QUORVALE, {"--door32", file});
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == DropFileFailureStatus) << file;
    EXPECT_EQ(run.errors, message);
  }
  for (const std::string& file : {serial, shortFile, noSocket, notASocket, title}) unlink(file.c_str());
}

// A door whose line is not there (started with standard input or output closed) says so and ends,
// rather than taking what it opens next (its own stop pipe) for the caller. A local login of a
// DOOR32.SYS is such a door too.
TEST(DoorRun, AClosedStandardInputOrOutputEndsWithStatus2AndSaysWhy) {
  std::string local = WriteDropFile("0\n0\n");
  const std::tuple<std::vector<std::string>, std::vector<int>, const char*> cases[] = {
      {{"--door"}, {STDIN_FILENO}, "standard input was closed"},
      {{"--door"}, {STDOUT_FILENO}, "standard output was closed"},
      {{"--door"}, {STDIN_FILENO, STDOUT_FILENO}, "both were closed"},
      {{"--door32", local}, {STDIN_FILENO}, "standard input was closed"},
  };
  for (const auto& [arguments, closing, reason] : cases) {
    DoorRun run = RunDoorProgram(QUORVALE, arguments, closing);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == NoLineStatus) << arguments[0] << " " << reason;
    EXPECT_EQ(run.errors, std::string("quorvale: the door's line is its standard input and output, and ") + reason + "\n");
  }
  unlink(local.c_str());
}

// The board has negotiated: the door sends nothing of telnet's own, but takes IAC out of what comes
// and doubles it in what goes, and reads the window size the caller's terminal sends.
TEST(Door32Run, OnTheBoardsTelnetSocket) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);  // the door's end is inherited
  std::string dropFile = WriteDropFile("2\n" + std::to_string(fds[0]) + "\n115200\n");
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[1]);
    execl(STAND_IN_DOOR, STAND_IN_DOOR, "--door32", dropFile.c_str(), nullptr);
    _exit(127);
  }
  close(fds[0]);
  TelnetTestClient caller(fds[1]);
  ASSERT_TRUE(caller.ReadUntil("descriptors", 10000)) << caller.Received();
  EXPECT_NE(caller.Received().find("terminal type= columns=0 rows=0\r\n"), std::string::npos);
  EXPECT_EQ(caller.Received().find('\xff'), std::string::npos) << "no negotiation of its own";
  caller.Send(WindowSizeBytes(132, 50) + "hi\xff\xff");
  ASSERT_TRUE(caller.ReadUntil("typed hi\\xff\r\n", 10000)) << caller.Received();
  caller.HangUp();
  int status;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  unlink(dropFile.c_str());
}

}  // namespace
