// The caller's screen read back by a caller's terminal (libvterm, code page 437 made Unicode first):
// a door on a pipe, a DOOR32.SYS door on its caller's telnet socket and telnet callers of the service
// show the capture tool's pages at the same moments, the page taller than the caller's window scrolls, a CTerm caller gets the program's own
// character set, and the line is left as a board expects it when the advertisement ends.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "caller_terminal_model.h"
#include "drop_file.h"
#include "loopback_port.h"
#include "telnet_test_client.h"
#include "websocket_test_client.h"
#include "tests/support/child_process.h"

namespace {

const char TimeOfDay[] = "QUORVALE_TIME=21:00:00.00";
const char CtermAnswer[] = "\x1b[=67;84;101;114;109;1;332c";

std::string CaptureText(const std::string& keys, const std::string& moment) {
  return OutputOf(std::string(CAPTURE_TOOL) + " --time 21:00:00.00 --keys '" + keys + "' --text " + moment + "=-");
}

Page FirstRows(Page page, size_t rows) {
  page.header.clear();
  if (page.characters.size() > rows) page.characters.resize(rows), page.attributes.resize(rows);
  return page;
}

struct Service {
  explicit Service(const std::vector<std::string>& environment, const std::vector<std::string>& more = {})
      : port(FreePort()) {
    std::vector<std::string> arguments{"--serve", "127.0.0.1:" + std::to_string(port)};
    arguments.insert(arguments.end(), more.begin(), more.end());
    process = std::make_unique<ChildProcess>(QUORVALE, arguments, environment, PipesInOurSession);
    for (int tries = 0; tries < 500 && process->Errors().find("taking calls") == std::string::npos; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  int port;
  std::unique_ptr<ChildProcess> process;
};

// A telnet caller of that type and size, answering the device attributes query with answer (none
// when empty), until the call ends; what it was sent as data.
std::string Answer(TelnetTestClient caller, const std::string& type, int columns, int rows, const std::string& answer) {
  caller.AnswerUntil(type, columns, rows, "\x1b[c", 10000);
  if (!answer.empty()) caller.Send(answer);
  caller.ReadToEnd(30000);
  return caller.Decoded().data;
}

std::string Call(int port, const std::string& type, int columns, int rows, const std::string& answer) {
  return Answer(TelnetTestClient::Connect(port), type, columns, rows, answer);
}

// quorvale --door32 as a board runs it for a telnet caller: the caller connected to the board, the
// board's end of the connection inherited by the door and named in DOOR32.SYS (comm type 2). What the
// caller was sent.
std::string CallThroughDoor32(const std::vector<std::string>& environment, const std::string& type, int columns,
                              int rows, const std::string& answer) {
  int port = 0;
  int listening = LoopbackListener(port);
  TelnetTestClient caller = TelnetTestClient::Connect(port);
  pollfd waiting{listening, POLLIN, 0};
  poll(&waiting, 1, 10000);
  int board = accept(listening, nullptr, nullptr);  // not close-on-exec: the door inherits it
  close(listening);
  std::string dropFile = WriteDropFile("2\r\n" + std::to_string(board) + "\r\n115200\r\nThe Board\r\n7\r\n");
  ChildProcess door(QUORVALE, {"--door32", dropFile}, environment, PipesInOurSession);
  close(board);
  std::string sent = Answer(std::move(caller), type, columns, rows, answer);
  EXPECT_TRUE(door.WaitForExit(10000)) << door.Errors();
  unlink(dropFile.c_str());
  return sent;
}

struct PageCase {
  const char* name;
  const char* keys;
  const char* until;       // the machine stops here: the last page is that moment's
  const char* moment;      // of the capture tool's page
  int rows;                // the caller's window; the rows compared
  const char* type;        // telnet's terminal type; nullptr: a door on a pipe
  bool cterm;
  CallerTerminalModel::Bytes bytes;
  const char* door32 = nullptr;  // a DOOR32.SYS's comm type: "2" the caller's telnet socket, "0" a local login
};

TEST(CallerPages, EveryCallerSeesTheCaptureToolsPageOfTheSameMoment) {
  using Bytes = CallerTerminalModel::Bytes;
  const PageCase cases[] = {
      {"the title on a door's pipe", "", "4500ms", "4.5s", 25, nullptr, false, Bytes::Cp437},
      {"the final page on a door's pipe", "5s x", "30s", "exit", 25, nullptr, false, Bytes::Cp437},
      {"the title at a telnet caller in xterm", "", "4500ms", "4.5s", 25, "xterm-256color", false, Bytes::Utf8},
      {"the title at an ANSI telnet caller", "", "4500ms", "4.5s", 25, "ansi", false, Bytes::Cp437},
      {"the title at SyncTERM", "", "4500ms", "4.5s", 25, "syncterm", true, Bytes::Cp437},
      {"the info screen whole at SyncTERM on 50 rows", "5s i", "6s", "6s", 50, "syncterm", true, Bytes::Cp437},
      {"the info screen's top rows at a 25-row caller", "5s i", "6s", "6s", 24, "syncterm", true, Bytes::Cp437},
      {"the title at a DOOR32.SYS telnet caller", "", "4500ms", "4.5s", 25, "ansi", false, Bytes::Cp437, "2"},
      {"the title at SyncTERM through a DOOR32.SYS", "", "4500ms", "4.5s", 25, "syncterm", true, Bytes::Cp437, "2"},
      {"the final page at a DOOR32.SYS local login", "5s x", "30s", "exit", 25, nullptr, false, Bytes::Cp437, "0"},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> environment{TimeOfDay, std::string("QUORVALE_KEYS=") + c.keys,
                                         std::string("QUORVALE_UNTIL=") + c.until};
    std::string sent;
    std::string dropFile = c.door32 && !c.type ? WriteDropFile("0\n0\n") : "";
    if (c.door32 && c.type) {
      sent = CallThroughDoor32(environment, c.type, 80, c.rows, c.cterm ? CtermAnswer : "");
    } else if (!c.type) {
      ChildProcess door(QUORVALE,
                        c.door32 ? std::vector<std::string>{"--door32", dropFile} : std::vector<std::string>{"--door"},
                        environment, PipesInOurSession);
      door.ReadUntil("", 30000);
      ASSERT_TRUE(door.WaitForExit(10000)) << door.Errors();
      sent = door.Output();
      if (!dropFile.empty()) unlink(dropFile.c_str());
    } else {
      Service service(environment);
      int windowRows = c.rows == 24 ? 25 : c.rows;
      sent = Call(service.port, c.type, 80, windowRows, c.cterm ? CtermAnswer : "");
    }
    CallerTerminalModel terminal(80, c.rows == 24 ? 25 : c.rows, c.bytes);
    terminal.Write(sent.substr(0, sent.rfind("\x1b[0m")));  // the page before the way out, which moves below it
    Page expected = FirstRows(ParsePage(CaptureText(c.keys, c.moment)), size_t(c.rows));
    EXPECT_EQ(CellDifferences(expected, terminal.Shown(c.rows)), "");
    // The program's 8x16 set fits a CTerm terminal's cells on 25 rows only (8x8 on 50).
    EXPECT_EQ(terminal.fontUploads.size(), c.cterm && c.rows != 50 ? 1u : 0u);
    if (c.rows == 24) {
      EXPECT_NE(terminal.Terminal().RowText(25).find("rows 1-24 of 50"), std::string::npos)
          << terminal.Terminal().RowText(25);
    }
  }
}

// Where the program's own set fits the caller's cells it is loaded and selected, and the page drawn
// after the selection; the tall mode's ROM set is the terminal's own font 0; the way out selects it.
TEST(CallerPages, CtermCallersGetTheProgramsFontAndTheirOwnBack) {
  Service service({TimeOfDay, "QUORVALE_KEYS=5s i 7s x 13s x", "QUORVALE_UNTIL=30s"});
  std::string sent = Call(service.port, "syncterm", 80, 25, CtermAnswer);
  CallerTerminalModel terminal(80, 25, CallerTerminalModel::Bytes::Cp437);
  terminal.Write(sent);
  ASSERT_EQ(terminal.fontUploads.size(), 1u);
  EXPECT_EQ(terminal.fontUploads[0].rfind("\x1bPCTerm:Font:255:", 0), 0u);
  EXPECT_EQ(terminal.fontUploads[0].size(), std::string("\x1bPCTerm:Font:255:").size() + 4096 / 3 * 4 + 4 + 2);
  // The ROM set at power-on, the program's, the tall mode's, the program's, the ROM set of the end.
  std::vector<std::string> selections{"\x1b[0;0 D", "\x1b[0;255 D", "\x1b[0;0 D", "\x1b[0;255 D", "\x1b[0;0 D"};
  EXPECT_EQ(terminal.fontSelections, selections);
  // Each selection during the run is followed by the page written again, from an erased screen.
  size_t last = sent.rfind(" D");
  for (size_t at = sent.find(" D"); at != last; at = sent.find(" D", at + 1))
    EXPECT_EQ(sent.compare(at + 2, 8, "\x1b[0m\x1b[2J"), 0) << "after the selection at byte " << at;
}

// The end of a call as a board expects the line back: colours reset, cursor shown below the last row
// written, automatic wrapping back on.
void ExpectLineLeftAsABoardExpectsIt(const std::string& sent) {
  ASSERT_GE(sent.size(), 20u);
  ASSERT_NE(sent.rfind("\x1b[0m"), std::string::npos);
  std::string ending = sent.substr(sent.rfind("\x1b[0m"));
  EXPECT_NE(ending.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(ending.find("\x1b[?7h"), std::string::npos);
  CallerTerminalModel terminal(80, 25, CallerTerminalModel::Bytes::Cp437);
  terminal.Write(sent);
  EXPECT_TRUE(terminal.Terminal().CursorVisible());
  EXPECT_EQ(terminal.Terminal().CursorColumn(), 1);
  int lastWritten = 0;
  for (int row = 1; row <= 25; ++row)
    if (terminal.Terminal().RowText(row).find_first_not_of(' ') != std::string::npos) lastWritten = row;
  int row = terminal.Terminal().CursorRow();
  EXPECT_EQ(row, std::min(lastWritten + 1, 25));
  terminal.Write("x");  // what the board writes next, in the terminal's own colours
  VirtualTerminal::Cell written = terminal.Terminal().CellAt(1, row);
  EXPECT_TRUE(written.foreground.isDefault && !written.bold);
}

// The end of a door: the last page, the line left as a board expects it, the program's exit status.
TEST(CallerPages, TheDoorLeavesTheLineAsABoardExpectsIt) {
  ChildProcess door(QUORVALE, {"--door"}, {TimeOfDay, "QUORVALE_KEYS=5s x"}, PipesInOurSession);
  door.ReadUntil("", 40000);
  ASSERT_TRUE(door.WaitForExit(10000)) << door.Errors();
  int status = door.WaitStatus();
  ASSERT_TRUE(WIFEXITED(status)) << door.Errors();
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectLineLeftAsABoardExpectsIt(door.Output());
}

// The run's own end (--for) at a door and at a call to the service: the advertisement leaves as
// after a key, the caller sees the capture tool's last page after x, the call ends with exit status 0
// and the line left as a board expects it.
TEST(CallerPages, TheRunsOwnEndLeavesAsAfterAKey) {
  Page expected = ParsePage(CaptureText("5s x", "exit"));
  expected.header.clear();
  for (bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "a telnet caller" : "a door");
    std::string sent;
    if (!telnet) {
      ChildProcess door(QUORVALE, {"--door", "--for", "1s"}, {TimeOfDay}, PipesInOurSession);
      door.ReadUntil("", 40000);
      ASSERT_TRUE(door.WaitForExit(10000)) << door.Errors();
      int status = door.WaitStatus();
      ASSERT_TRUE(WIFEXITED(status)) << door.Errors();
      EXPECT_EQ(WEXITSTATUS(status), 0);
      sent = door.Output();
    } else {
      Service service({TimeOfDay}, {"--for", "1s"});
      sent = Call(service.port, "ansi", 80, 25, "");
      bool logged = false;
      for (int tries = 0; tries < 500 && !logged; ++tries) {
        logged = service.process->Errors().find(": exit status 0,") != std::string::npos;
        if (!logged) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(logged) << service.process->Errors();
    }
    CallerTerminalModel terminal(80, 25, CallerTerminalModel::Bytes::Cp437);
    terminal.Write(sent.substr(0, sent.rfind("\x1b[0m")));
    EXPECT_EQ(CellDifferences(expected, terminal.Shown(25)), "");
    ExpectLineLeftAsABoardExpectsIt(sent);
  }
}

// Ctrl-C is the program's break, which it acts on once the status row's reveal is over (about 4 s in):
// one Ctrl-C ends the program so, with 255; a second before that ends the call at once, cleanly, with
// 130 and, at the service, a log line that says so. The first comes a second after the first page
// (the program takes a break in its first 300 ms for a key), the second 300 ms later.
TEST(CallerPages, ASecondCtrlCEndsTheCallAtOnce) {
  struct BreakCase {
    const char* name;
    bool telnet;      // a telnet caller of the service, else a door on a pipe
    int breaks;       // Ctrl-Cs
    int status;
    const char* log;  // what the service's log says of the call
  };
  const BreakCase cases[] = {
      {"one Ctrl-C at a door", false, 1, 255, nullptr},
      {"two Ctrl-Cs at a door", false, 2, 130, nullptr},
      {"one Ctrl-C at a telnet caller", true, 1, 255, ": exit status 255,"},
      {"two Ctrl-Cs at a telnet caller", true, 2, 130, ": broken off by a second Ctrl-C (exit status 130),"},
  };
  const char FirstPage[] = "\x1b[?7l";  // automatic wrapping off, before the first page
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto pressBreaks = [&c](auto&& type) {
      for (int i = 0; i < c.breaks; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 1000 : 300));
        type("\x03");
      }
    };
    std::string sent;
    if (!c.telnet) {
      ChildProcess door(QUORVALE, {"--door"}, {TimeOfDay}, PipesInOurSession);
      ASSERT_TRUE(door.ReadUntil(FirstPage, 15000)) << door.Errors();
      pressBreaks([&door](const char* bytes) { door.Type(bytes); });
      door.ReadUntil("", 15000);
      ASSERT_TRUE(door.WaitForExit(5000)) << door.Errors();
      int status = door.WaitStatus();
      ASSERT_TRUE(WIFEXITED(status)) << door.Errors();
      EXPECT_EQ(WEXITSTATUS(status), c.status);
      sent = door.Output();
    } else {
      Service service({TimeOfDay}, {"--lines", "1"});
      TelnetTestClient caller = TelnetTestClient::Connect(service.port);
      ASSERT_TRUE(caller.AnswerUntil("ansi", 80, 25, FirstPage, 15000)) << service.process->Errors();
      pressBreaks([&caller](const char* bytes) { caller.Send(bytes); });
      EXPECT_TRUE(caller.ReadToEnd(15000));
      sent = caller.Decoded().data;
      bool logged = false;
      for (int tries = 0; tries < 500 && !logged; ++tries) {
        logged = service.process->Errors().find(c.log) != std::string::npos;
        if (!logged) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(logged) << service.process->Errors();
    }
    ExpectLineLeftAsABoardExpectsIt(sent);
  }
}

// SIGTERM from the board: the call ends at once, cleanly, with the page and the cursor back.
TEST(CallerPages, SigtermEndsTheCallCleanly) {
  ChildProcess door(QUORVALE, {"--door"}, {TimeOfDay}, PipesInOurSession);
  ASSERT_TRUE(door.ReadUntil("( quorvale )", 15000)) << door.Errors();
  door.Signal(SIGTERM);
  door.ReadUntil("", 10000);
  ASSERT_TRUE(door.WaitForExit(5000)) << door.Errors();
  int status = door.WaitStatus();
  ASSERT_TRUE(WIFEXITED(status)) << door.Errors();
  EXPECT_EQ(WEXITSTATUS(status), 143);
  std::string ending = door.Output().substr(door.Output().rfind("\x1b[0m"));
  EXPECT_NE(ending.find("\x1b[?25h"), std::string::npos);
}

}  // namespace

namespace {

// A caller of the service keeps the credits for a while before the hang-up (a terminal that closes
// its window on the hang-up would take them away at once), unless a key ends it sooner; --for ends
// each call by itself, and the log says so.
TEST(CallerPages, TheServicesCallerKeepsTheCreditsUntilAKey) {
  Service service({TimeOfDay}, {"--for", "1s"});
  for (bool pressKey : {false, true}) {
    SCOPED_TRACE(pressKey ? "a key after the credits" : "no key");
    TelnetTestClient caller = TelnetTestClient::Connect(service.port);
    ASSERT_TRUE(caller.AnswerUntil("ansi", 80, 25, "%% coded by", 20000)) << service.process->Errors();
    auto credits = std::chrono::steady_clock::now();
    if (pressKey) caller.Send(" ");
    EXPECT_TRUE(caller.ReadToEnd(10000));
    double held = std::chrono::duration<double>(std::chrono::steady_clock::now() - credits).count();
    if (pressKey) {
      EXPECT_LT(held, 1.5);
    } else {
      EXPECT_GT(held, 2.5);
      EXPECT_LT(held, 6.0);
    }
    ExpectLineLeftAsABoardExpectsIt(caller.Decoded().data);
  }
  bool logged = false;
  for (int tries = 0; tries < 500 && !logged; ++tries) {
    std::string log = service.process->Errors();
    logged = log.find(": exit status 0,") != log.rfind(": exit status 0,");  // two calls
    if (!logged) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(logged) << service.process->Errors();
}

}  // namespace

namespace {

// A web page's caller who closes its WebSocket in the middle of the reveal: its call answers the
// close and ends at once, logged as a hang-up, while a telnet caller beside it plays on.
TEST(CallerPages, AWebCallerWhoClosesInTheRevealEndsOnlyItsCall) {
  Service service({TimeOfDay});
  TelnetTestClient telnet = TelnetTestClient::Connect(service.port);
  ASSERT_TRUE(telnet.AnswerUntil("ansi", 80, 25, "\x1b[?7l", 15000));
  WebSocketTestClient web = WebSocketTestClient::Connect(service.port, "");
  ASSERT_TRUE(web.Upgraded()) << web.Response();
  ASSERT_TRUE(web.ReadUntil("( quorv", 15000)) << "the reveal under way";
  auto closed = std::chrono::steady_clock::now();
  web.Send(ClientFrame(8, "\x03\xe9"));  // 1001, going away: the page is left
  EXPECT_TRUE(web.ReadUntil("", 5000));
  EXPECT_EQ(web.CloseCode(), 1001) << "its close echoed";
  bool logged = false;
  for (int tries = 0; tries < 300 && !logged; ++tries) {
    logged = service.process->Errors().find(": hung up,") != std::string::npos;
    if (!logged) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(logged) << service.process->Errors();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count(), 2.0);
  EXPECT_TRUE(telnet.AnswerUntil("ansi", 80, 25, "legends found a board", 15000)) << "the telnet call plays on";
}

}  // namespace
