// Whole runs of the front end under a pseudo-terminal, read back through a terminal emulator: what
// it draws, the keys it takes, and the terminal as it is left on every way out.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/text/cp437.h"
#include "host/pictures/page_raster.h"
#include "pty_run.h"
#include "tests/support/missing_tool.h"
#include "tests/support/temporary_path.h"

namespace {

const char* const Quorvale = QUORVALE_PROGRAM;
const char* const TestProgram = FRONT_END_TEST_PROGRAM;
const char* const CaptureTool = CAPTURE_TOOL;
const int WaitMs = 20000;  // generous: the sanitizers slow the machine down

bool RowStartsWith(PtyRun& run, int row, const std::string& text) {
  return run.Terminal().RowText(row).rfind(text, 0) == 0;
}

bool ScreenHas(PtyRun& run, const std::string& text) {
  for (const std::string& row : run.Terminal().ScreenText())
    if (row.find(text) != std::string::npos) return true;
  return false;
}

// Where the output asks the terminal to take a size (CSI 8 ; rows ; columns t) from a point on.
size_t FindResize(const std::string& output, size_t from) {
  for (size_t at = output.find("\x1b[8;", from); at != std::string::npos; at = output.find("\x1b[8;", at + 1)) {
    size_t end = output.find_first_not_of("0123456789;", at + 4);
    if (end != std::string::npos && output[end] == 't') return at;
  }
  return std::string::npos;
}

std::string Screen(PtyRun& run) {
  std::string text;
  for (const std::string& row : run.Terminal().ScreenText()) text += row + "\n";
  return text;
}

void ExpectRestored(PtyRun& run, const std::string& name) {
  EXPECT_EQ(DescribeModes(run.ModesNow()), DescribeModes(run.ModesAtStart())) << name;
  EXPECT_FALSE(run.Terminal().AltScreen()) << name;
  EXPECT_TRUE(run.Terminal().CursorVisible()) << name;
  const std::string& out = run.Output();
  EXPECT_NE(out.rfind("\x1b[?7l"), std::string::npos) << name;
  EXPECT_GT(out.rfind("\x1b[?7h"), out.rfind("\x1b[?7l")) << name << ": wrapping on again";
  size_t coloured = out.rfind("\x1b[38;2");  // none where the page was only ever a picture
  if (coloured != std::string::npos) {
    EXPECT_GT(out.rfind("\x1b[0m"), coloured) << name << ": colours reset";
  }
}

PtyRunOptions Options(std::vector<std::string> environment, std::vector<std::string> arguments = {"--mute"}) {
  PtyRunOptions options;
  options.environment = std::move(environment);
  options.arguments = std::move(arguments);
  return options;
}

TEST(TerminalFrontEnd, EveryWayOutLeavesTheTerminalAsItWas) {
  struct ExitCase {
    const char* name;
    const char* program;  // QUORVALE_TEST_PROGRAM
    std::function<void(PtyRun&)> act;
    int exitCode;  // -1: ended by the signal
    int signal;
  };
  const ExitCase cases[] = {
      {"q: the program ends with 0", "keys", [](PtyRun& run) { run.Type("q"); }, 0, 0},
      {"Ctrl-C is Ctrl-Break: ^C and 255", "keys", [](PtyRun& run) { run.Type("\x03"); }, 255, 0},
      {"SIGINT", "keys", [](PtyRun& run) { run.Signal(SIGINT); }, -1, SIGINT},
      {"SIGTERM", "keys", [](PtyRun& run) { run.Signal(SIGTERM); }, -1, SIGTERM},
      {"SIGHUP", "keys", [](PtyRun& run) { run.Signal(SIGHUP); }, -1, SIGHUP},
      {"SIGQUIT from Ctrl-\\", "keys", [](PtyRun& run) { run.Type("\x1c"); }, -1, SIGQUIT},
      {"a crash", "crash", [](PtyRun&) {}, -1, SIGABRT},
  };
  for (const ExitCase& c : cases) {
    PtyRun run(TestProgram, Options({std::string("QUORVALE_TEST_PROGRAM=") + c.program}));
    // The program's first words (libvterm prints kitty's query, which it does not know, until the
    // page is drawn again).
    ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 1, "keys:") || RowStartsWith(run, 1, "about to crash"); },
                              WaitMs))
        << c.name << "\n" << Screen(run);
    EXPECT_NE(DescribeModes(run.ModesNow()), DescribeModes(run.ModesAtStart())) << c.name << ": raw while running";
    c.act(run);
    ASSERT_TRUE(run.WaitForExit(WaitMs)) << c.name;
    int status = run.WaitStatus();
    if (c.exitCode >= 0) {
      ASSERT_TRUE(WIFEXITED(status)) << c.name << " status " << status;
      EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.name;
      EXPECT_TRUE(RowStartsWith(run, 1, "keys:")) << c.name << ": the last page stays\n" << Screen(run);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << c.name << " status " << status;
      EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;
      EXPECT_EQ(run.Terminal().RowText(1), std::string(80, ' ')) << c.name << ": nothing left behind";
    }
    if (c.exitCode == 255) {
      EXPECT_TRUE(ScreenHas(run, "^C")) << Screen(run);
    }
    ExpectRestored(run, c.name);
  }
}

// In a terminal that shows kitty's pictures (here told to quorvale, with the text area's size in
// pixels answered as such a terminal answers it), every way out takes the image away before the
// terminal's modes are given back, and the last page is left as text as ever.
TEST(TerminalFrontEnd, EveryWayOutTakesThePictureAway) {
  struct ExitCase {
    const char* name;
    const char* program;
    std::function<void(PtyRun&)> act;
    bool lastPage;
  };
  const ExitCase cases[] = {
      {"q", "keys", [](PtyRun& run) { run.Type("q"); }, true},
      {"Ctrl-C", "keys", [](PtyRun& run) { run.Type("\x03"); }, true},
      {"SIGTERM", "keys", [](PtyRun& run) { run.Signal(SIGTERM); }, false},
      {"SIGQUIT from Ctrl-\\", "keys", [](PtyRun& run) { run.Type("\x1c"); }, false},
      {"SIGHUP", "keys", [](PtyRun& run) { run.Signal(SIGHUP); }, false},
      {"a crash", "crash", [](PtyRun&) {}, false},
      {"Ctrl-Z, then q after fg", "keys", [](PtyRun& run) {
         run.Type("\x1a");
         ASSERT_TRUE(run.PumpUntil([&] { return run.Stopped(); }, WaitMs));
         EXPECT_FALSE(run.Terminal().AltScreen()) << "given back while stopped";
         size_t stopped = run.Output().size();
         run.Signal(SIGCONT);
         ASSERT_TRUE(run.PumpUntil([&] { return run.Output().find("\x1b_Ga=T", stopped) != std::string::npos; }, WaitMs))
             << "the whole picture again";
         run.Type("q");
       }, true},
  };
  const std::string Delete = "\x1b_Ga=d,d=I,i=";
  for (const ExitCase& c : cases) {
    PtyRun run(TestProgram, Options({std::string("QUORVALE_TEST_PROGRAM=") + c.program}, {"--mute", "--graphics", "kitty"}));
    ASSERT_TRUE(run.PumpUntil([&] { return run.Output().find("\x1b[14t") != std::string::npos; }, WaitMs)) << c.name;
    run.Type("\x1b[4;400;720t");
    ASSERT_TRUE(run.PumpUntil([&] { return run.Output().find("\x1b_Ga=T") != std::string::npos; }, WaitMs))
        << c.name << ": no picture";
    run.Pump(500);  // the program at its keys (the page is a picture: nothing to read it by)
    c.act(run);
    ASSERT_TRUE(run.WaitForExit(WaitMs)) << c.name;
    const std::string& out = run.Output();
    size_t leave = out.rfind("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos) << c.name;
    size_t deleted = out.rfind(Delete, leave);
    EXPECT_NE(deleted, std::string::npos) << c.name << ": the image deleted on the alternate screen";
    EXPECT_EQ(deleted, out.rfind("\x1b_G")) << c.name << ": nothing drawn after it";
    if (c.lastPage) {
      EXPECT_TRUE(RowStartsWith(run, 1, "keys:")) << c.name << ": the last page as text\n" << Screen(run);
    }
    ExpectRestored(run, c.name);
  }
}

// Sizes past any display's, from the pty or from the terminal's answers, get no picture: the page
// is text and the run's end says why in one line; a picture already shown when such a size comes is
// taken away, and the page drawn as text again.
TEST(TerminalFrontEnd, SizesPastAnyDisplaysKeepThePageText) {
  struct SizeCase {
    const char* name;
    int ptyWidth, ptyHeight;
    const char* answer;  // typed once the pixel sizes are asked for
    bool pictureFirst;   // a picture is shown first, at 720x400, then the answer comes
    const char* said;
  };
  const SizeCase cases[] = {
      {"a pty of 20000x20000 pixels", 20000, 20000, "", false, "a text area of 20000x20000 pixels, more than a display has"},
      {"a pty of 65535x65535 pixels", 65535, 65535, "", false, "a text area of 65535x65535 pixels"},
      {"an answer of 99999x99999 pixels and no cell", 0, 0, "\x1b[4;99999;99999t\x1b[6;0;0t", false,
       "a text area of 99999x99999 pixels"},
      {"cells of 999999x999999", 0, 0, "\x1b[6;999999;999999t", false, "cells of 999999x999999 pixels"},
      {"a resize past any display's", 0, 0, "\x1b[4;30000;30000t", true, "a text area of 30000x30000 pixels"},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    PtyRunOptions options = Options({"QUORVALE_TEST_PROGRAM=keys"}, {"--mute", "--graphics", "kitty"});
    options.pixelWidth = c.ptyWidth;
    options.pixelHeight = c.ptyHeight;
    PtyRun run(TestProgram, options);
    ASSERT_TRUE(run.PumpUntil([&] { return run.Output().find("\x1b[14t") != std::string::npos; }, WaitMs));
    if (c.pictureFirst) {
      run.Type("\x1b[4;400;720t");
      ASSERT_TRUE(run.PumpUntil([&] { return run.Output().find("\x1b_Ga=T") != std::string::npos; }, WaitMs))
          << "no picture";
    }
    size_t before = run.Output().size();
    run.Type(c.answer);
    ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 1, "keys:"); }, WaitMs)) << "the page as text\n" << Screen(run);
    if (c.pictureFirst) {
      EXPECT_NE(run.Output().find("\x1b_Ga=d,d=I", before), std::string::npos) << "the picture taken away";
    } else {
      EXPECT_EQ(run.Output().find("\x1b_G"), std::string::npos) << "no picture sent";
    }
    run.Type("q");
    ASSERT_TRUE(run.WaitForExit(WaitMs));
    EXPECT_EQ(run.Output().find("\x1b_Ga=T", before), std::string::npos) << "no picture after the size";
    size_t said = run.Output().rfind(std::string("quorvale: no picture: the terminal told ") + c.said);
    EXPECT_NE(said, std::string::npos) << Screen(run);
    EXPECT_GT(said, run.Output().rfind("\x1b[?1049l")) << "said once the terminal is given back";
    ExpectRestored(run, c.name);
  }
}

// Inside tmux or screen the multiplexer answers for itself and passes no picture on: nothing is
// asked beyond what a text terminal is always asked, and the page is text.
TEST(TerminalFrontEnd, InsideAMultiplexerThePageIsTextAndNothingMoreIsAsked) {
  const std::vector<std::string> environments[] = {
      {"TMUX=/tmp/tmux-0/default,1,0"}, {"STY=1.pts-0.host"}, {"TERM=screen-256color"}, {"TERM=tmux-256color"}};
  for (const std::vector<std::string>& environment : environments) {
    std::vector<std::string> all = environment;
    all.push_back("QUORVALE_TEST_PROGRAM=keys");
    PtyRun run(TestProgram, Options(all));
    ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 1, "keys:"); }, WaitMs)) << environment[0];
    run.Pump(300);
    run.Type("q");
    ASSERT_TRUE(run.WaitForExit(WaitMs)) << environment[0];
    EXPECT_EQ(run.Output().find("\x1b_G"), std::string::npos) << environment[0];
    EXPECT_EQ(run.Output().find("\x1b[14t"), std::string::npos) << environment[0];
    EXPECT_EQ(run.Output().find("\x1b[c", run.Output().find("\x1b[c") + 1), std::string::npos)
        << environment[0] << ": the start's device attributes alone";
  }
}

// In the reveal's first seconds the program acts on a break only when the reveal is over, as on a
// PC; a second Ctrl-C meanwhile ends quorvale at once, as an interrupt: the terminal given back and
// SIGINT, with nothing left behind.
TEST(TerminalFrontEnd, ASecondCtrlCDuringTheRevealEndsItAsAnInterrupt) {
  struct BreakCase {
    const char* name;
    int presses;
    int exitCode;  // -1: ended by SIGINT
  };
  const BreakCase cases[] = {
      {"one Ctrl-C: ^C and 255 once the reveal is over", 1, 255},
      {"a second Ctrl-C: SIGINT at once", 2, -1},
  };
  for (const BreakCase& c : cases) {
    PtyRun run(Quorvale, Options({"QUORVALE_TIME=21:00:00.00"}));
    ASSERT_TRUE(run.PumpUntil([&] { return run.Terminal().AltScreen(); }, WaitMs)) << c.name;
    run.Pump(300);
    for (int press = 0; press < c.presses; ++press) {
      run.Type("\x03");
      run.Pump(200);
    }
    ASSERT_TRUE(run.WaitForExit(WaitMs)) << c.name;
    int status = run.WaitStatus();
    if (c.exitCode >= 0) {
      ASSERT_TRUE(WIFEXITED(status)) << c.name << " status " << status;
      EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.name;
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << c.name << " status " << status;
      EXPECT_EQ(WTERMSIG(status), SIGINT) << c.name;
      for (const std::string& row : run.Terminal().ScreenText())
        EXPECT_EQ(row, std::string(80, ' ')) << c.name << ": nothing left behind\n" << Screen(run);
    }
    ExpectRestored(run, c.name);
  }
}

// Bytes that are no key (here a focus report, as a terminal sends when its window gains the focus)
// wake the run early, and must not make it go faster than the clock: a run stopped at 9 s of the
// machine's time takes 9 s of the host's, however often they come.
TEST(TerminalFrontEnd, InputThatIsNoKeyKeepsTheRunToRealTime) {
  auto started = std::chrono::steady_clock::now();
  PtyRun run(Quorvale, Options({"QUORVALE_TIME=21:00:00.00", "QUORVALE_UNTIL=9s"}));
  ASSERT_TRUE(run.PumpUntil([&] { return run.Terminal().AltScreen(); }, WaitMs));
  run.Pump(4500);  // the reveal over
  while (!run.Exited() && std::chrono::steady_clock::now() - started < std::chrono::seconds(60)) {
    run.Type("\x1b[I");
    run.Pump(20);
  }
  ASSERT_TRUE(run.Exited());
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GE(seconds, 8.5) << "the machine's 9 s went by in " << seconds << " s of the host's";
}

TEST(TerminalFrontEnd, StopAndContinueGiveTheTerminalBackAndTakeItAgain) {
  PtyRun run(TestProgram, Options({"QUORVALE_TEST_PROGRAM=keys"}));
  ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 1, "keys:"); }, WaitMs));
  run.Type("\x1a");  // Ctrl-Z
  ASSERT_TRUE(run.PumpUntil([&] { return run.Stopped(); }, WaitMs));
  run.Pump(100);
  ExpectRestored(run, "stopped");

  run.Signal(SIGCONT);
  ASSERT_TRUE(run.PumpUntil([&] { return run.Terminal().AltScreen() && RowStartsWith(run, 1, "keys:"); }, WaitMs))
      << Screen(run);
  EXPECT_NE(DescribeModes(run.ModesNow()), DescribeModes(run.ModesAtStart())) << "raw again";
  run.Type("a");
  ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 22, "1E61"); }, WaitMs)) << Screen(run);

  // A stop that is not its own (SIGSTOP) is followed by a repaint too.
  run.Signal(SIGSTOP);
  ASSERT_TRUE(run.PumpUntil([&] { return run.Stopped(); }, WaitMs));
  run.Terminal().Write("\x1b[2J");  // as if something else had drawn over it meanwhile
  size_t before = run.Output().size();
  run.Signal(SIGCONT);
  ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 1, "keys:") && run.Output().size() > before; }, WaitMs));
  run.Type("q");
  ASSERT_TRUE(run.WaitForExit(WaitMs));
  EXPECT_EQ(WEXITSTATUS(run.WaitStatus()), 0);
  ExpectRestored(run, "after stop and continue");
}

TEST(TerminalFrontEnd, KeysTypedArriveAsBiosCodes) {
  PtyRun run(TestProgram, Options({"QUORVALE_TEST_PROGRAM=keys"}));
  ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 1, "keys:"); }, WaitMs));
  struct Typed {
    std::string bytes;
    const char* shown;
  };
  const Typed typed[] = {
      {"a", "1E61"},          {"\x1b[A", "4800"},    {"\x1bOP", "3B00"}, {"\x1b", "011B"},
      {"\x1bx", "2D00"},      {"\x1b[15~", "3F00"},  {"\xc3\xa9", "0082"}, {"\x1b[99~", nullptr},
      {"\x1b[1;3Q", "6900"},  {"\r", "1C0D"},
  };
  std::string expected;
  for (const Typed& key : typed) {
    run.Type(key.bytes);
    run.Pump(150);  // longer than the Esc timeout
    if (key.shown) expected += std::string(key.shown) + " ";
  }
  ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 22, expected); }, WaitMs))
      << "expected " << expected << "\n" << Screen(run);

  // A terminal's answer that it offers synchronized output is no key; frames are wrapped from then on.
  size_t beforeAnswer = run.Output().size();
  run.Type("\x1b[?2026;2$y");
  run.Pump(100);
  size_t before = run.Output().size();
  run.Type("b");
  ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 22, expected + "3062 "); }, WaitMs)) << Screen(run);
  EXPECT_NE(run.Output().find("\x1b[?2026h", before), std::string::npos);
  EXPECT_NE(run.Output().find("\x1b[?2026l", before), std::string::npos);
  EXPECT_GE(run.Output().find("\x1b[?2026h"), beforeAnswer) << "not before the answer";
  run.Type("q");
  ASSERT_TRUE(run.WaitForExit(WaitMs));
}

TEST(TerminalFrontEnd, TheWholeCodePageAndTheColoursAsTheTerminalShowsThem) {
  PtyRun run(TestProgram, Options({"QUORVALE_TEST_PROGRAM=keys"}));
  ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 20, "AAAA"); }, WaitMs));
  VirtualTerminal& terminal = run.Terminal();
  for (int code = 0; code < 256; ++code) {
    std::string expected = code == 0 ? " " : Cp437ToUtf8(uint8_t(code));
    EXPECT_EQ(terminal.CellAt(1 + code % 16, 3 + code / 16).text, expected) << "code " << code;
  }
  for (int colour = 0; colour < 16; ++colour) {
    VirtualTerminal::Colour c = terminal.CellAt(1 + colour, 20).foreground;
    EXPECT_EQ(c.red, VgaPalette[colour].red) << colour;
    EXPECT_EQ(c.green, VgaPalette[colour].green) << colour;
    EXPECT_EQ(c.blue, VgaPalette[colour].blue) << colour;
  }
  // The blinking word is seen in both phases.
  bool seenOn = false, seenOff = false;
  run.PumpUntil([&] {
    const std::string row = terminal.RowText(20);  // plain ASCII: a cell a byte
    seenOn |= row.compare(19, 1, "b") == 0;
    seenOff |= row.compare(19, 1, " ") == 0;
    return seenOn && seenOff;
  }, WaitMs);
  EXPECT_TRUE(seenOn && seenOff);
  run.Type("q");
  ASSERT_TRUE(run.WaitForExit(WaitMs));
}

TEST(TerminalFrontEnd, ATooSmallTerminalShowsTheNoticeAndThePageComesBack) {
  PtyRun run(TestProgram, Options({"QUORVALE_TEST_PROGRAM=keys"}));
  ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 1, "keys:"); }, WaitMs));
  size_t before = run.Output().size();
  run.Resize(60, 20);
  ASSERT_TRUE(run.PumpUntil([&] { return ScreenHas(run, "80×25") && ScreenHas(run, "60×20"); }, WaitMs)) << Screen(run);
  EXPECT_FALSE(ScreenHas(run, "keys:"));
  EXPECT_NE(run.Output().find("\x1b[8;25;80t", before), std::string::npos) << "asks the terminal to grow";
  run.Type("a");  // the program runs on meanwhile
  run.Pump(200);
  run.Resize(80, 25);
  ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 1, "keys:") && RowStartsWith(run, 22, "1E61"); }, WaitMs))
      << Screen(run);
  EXPECT_FALSE(ScreenHas(run, "80×25"));
  run.Type("q");
  ASSERT_TRUE(run.WaitForExit(WaitMs));
  ExpectRestored(run, "after the resizes");
}

TEST(TerminalFrontEnd, TheTallModeAsksForRoomAndScrollsWithoutIt) {
  PtyRun run(TestProgram, Options({"QUORVALE_TEST_PROGRAM=tall"}));
  ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 1, "row 01"); }, WaitMs)) << Screen(run);
  EXPECT_NE(run.Output().find("\x1b[8;50;80t"), std::string::npos);
  EXPECT_TRUE(run.Terminal().RowText(25).find("rows 1–24 of 50") != std::string::npos) << Screen(run);

  // The terminal grows as asked: the whole page.
  run.Resize(80, 50);
  ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 50, "row 50"); }, WaitMs)) << Screen(run);
  EXPECT_TRUE(RowStartsWith(run, 1, "row 01"));

  // Back in 25 rows, it asks for the size it found.
  size_t before = run.Output().size();
  run.Type(" ");
  ASSERT_TRUE(run.PumpUntil([&] { return run.Output().find("\x1b[8;25;80t", before) != std::string::npos; }, WaitMs));
  run.Resize(80, 25);
  ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 1, "back to 25 rows"); }, WaitMs)) << Screen(run);
  before = run.Output().size();
  run.Type(" ");
  ASSERT_TRUE(run.WaitForExit(WaitMs));
  EXPECT_EQ(FindResize(run.Output(), before), std::string::npos) << "already its own size again";
  ExpectRestored(run, "tall mode");
}

TEST(TerminalFrontEnd, AGrownTerminalIsAskedBackToItsSizeOnEveryWayOut) {
  PtyRun run(TestProgram, Options({"QUORVALE_TEST_PROGRAM=tall"}));
  ASSERT_TRUE(run.PumpUntil([&] { return run.Output().find("\x1b[8;50;80t") != std::string::npos; }, WaitMs));
  run.Resize(80, 50);
  ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 50, "row 50"); }, WaitMs));
  size_t before = run.Output().size();
  run.Signal(SIGTERM);
  ASSERT_TRUE(run.WaitForExit(WaitMs));
  EXPECT_NE(run.Output().find("\x1b[8;25;80t", before), std::string::npos);
  ExpectRestored(run, "grown, then SIGTERM");
}

// ---- the advertisement itself -------------------------------------------------------------------

struct CapturedPage {
  int rows = 0;
  std::vector<std::string> characters;  // one UTF-8 line a row
  std::vector<std::string> attributes;  // two hex digits a cell
};

CapturedPage Capture(const std::string& arguments) {
  std::string command = std::string(CaptureTool) + " --until 20s " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  pclose(pipe);
  std::istringstream lines(text);
  std::string header, line;
  std::getline(lines, header);
  CapturedPage page;
  std::sscanf(header.c_str(), "mode=%*d rows=%d", &page.rows);
  for (int row = 0; row < page.rows && std::getline(lines, line); ++row) page.characters.push_back(line);
  for (int row = 0; row < page.rows && std::getline(lines, line); ++row) page.attributes.push_back(line);
  return page;
}

void ExpectSamePage(VirtualTerminal& terminal, const CapturedPage& page, const std::string& name) {
  ASSERT_GT(page.rows, 0) << name;
  for (int row = 1; row <= page.rows; ++row) {
    EXPECT_EQ(terminal.RowText(row), page.characters[row - 1]) << name << ", row " << row;
    for (int column = 1; column <= 80; ++column) {
      int attribute = std::stoi(page.attributes[row - 1].substr(size_t(column - 1) * 2, 2), nullptr, 16);
      VirtualTerminal::Cell cell = terminal.CellAt(column, row);
      const Rgb& background = VgaPalette[(attribute >> 4) & 7];
      const Rgb& foreground = VgaPalette[attribute & 15];
      ASSERT_EQ(cell.background.red * 65536 + cell.background.green * 256 + cell.background.blue,
                background.red * 65536 + background.green * 256 + background.blue)
          << name << ", background at " << column << "," << row;
      if (cell.text != " " && !(attribute & 0x80)) {
        ASSERT_EQ(cell.foreground.red * 65536 + cell.foreground.green * 256 + cell.foreground.blue,
                  foreground.red * 65536 + foreground.green * 256 + foreground.blue)
            << name << ", foreground at " << column << "," << row;
      }
    }
  }
}

// A row of the record left on the normal screen: the page row's text and colours, its black too, so
// that it reads the same on a light terminal as on a dark one.
void ExpectRecordedRow(VirtualTerminal& terminal, int terminalRow, const CapturedPage& page, int pageRow) {
  std::string want = page.characters[pageRow - 1], got = terminal.RowText(terminalRow);
  EXPECT_EQ(got.substr(0, got.find_last_not_of(' ') + 1), want.substr(0, want.find_last_not_of(' ') + 1))
      << "page row " << pageRow << " on line " << terminalRow;
  for (int column = 1; column <= 80; ++column) {
    int attribute = std::stoi(page.attributes[pageRow - 1].substr(size_t(column - 1) * 2, 2), nullptr, 16);
    VirtualTerminal::Cell cell = terminal.CellAt(column, terminalRow);
    if (cell.text == " ") continue;
    const Rgb& foreground = VgaPalette[attribute & 15];
    EXPECT_EQ(cell.foreground.red * 65536 + cell.foreground.green * 256 + cell.foreground.blue,
              foreground.red * 65536 + foreground.green * 256 + foreground.blue)
        << "foreground at " << column << " of page row " << pageRow;
    const Rgb& background = VgaPalette[(attribute >> 4) & 7];
    EXPECT_FALSE(cell.background.isDefault) << "background at " << column;
    EXPECT_EQ(cell.background.red * 65536 + cell.background.green * 256 + cell.background.blue,
              background.red * 65536 + background.green * 256 + background.blue)
        << "background at " << column << " of page row " << pageRow;
  }
}

TEST(TerminalFrontEnd, TheTitleScreenAndTheLastPageAreTheCaptureToolsPages) {
  const std::string time = "21:30:00.00";
  {
    // Stopped at 5 s: the alternate screen just before it is left, and the normal screen after.
    PtyRun run(Quorvale, Options({"QUORVALE_TIME=" + time, "QUORVALE_UNTIL=5s"}));
    ASSERT_TRUE(run.WaitForExit(WaitMs * 2));
    EXPECT_EQ(WEXITSTATUS(run.WaitStatus()), 124);
    CapturedPage page = Capture("--time " + time + " --text 5s=-");
    size_t leave = run.Output().rfind("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos);
    VirtualTerminal shown(80, 25);
    shown.Write(run.Output().substr(0, leave));
    ASSERT_TRUE(shown.AltScreen());
    ExpectSamePage(shown, page, "the title screen at 5 s");
    const std::string& out = run.Output();
    size_t second = out.find("\x1b[2J", out.find("\x1b[2J") + 1);
    EXPECT_NE(second, std::string::npos) << "the page drawn again after the terminal's answers";
    EXPECT_EQ(out.find("\x1b[2J", second + 1), std::string::npos)
        << "two full repaints, at the start and after the answers: after them only what changed";
    ExpectRestored(run, "stopped at 5 s");
  }
  {
    PtyRunOptions options = Options({"QUORVALE_TIME=" + time, "QUORVALE_KEYS=5s x"}, {"--mute", "ignored", "-z"});
    options.rows = 30;
    PtyRun run(Quorvale, options);
    ASSERT_TRUE(run.WaitForExit(WaitMs * 2));
    EXPECT_EQ(WEXITSTATUS(run.WaitStatus()), 0);
    CapturedPage page = Capture("--time " + time + " --keys '5s x' --text exit=-");
    // The word on '-z', said before the advertisement took the terminal; then what is left of the
    // last page: the credits, one blank line for the blank rows, the status row, and the prompt.
    EXPECT_EQ(run.Terminal().RowText(1).rfind("quorvale: '-z' is not an option of quorvale (see --help)", 0), 0u)
        << run.Terminal().RowText(1);
    ExpectRecordedRow(run.Terminal(), 2, page, 2);
    EXPECT_EQ(run.Terminal().RowText(3), std::string(80, ' '));
    ExpectRecordedRow(run.Terminal(), 4, page, 25);
    EXPECT_EQ(run.Terminal().CursorRow(), 5) << "the prompt goes right below the status row";
    ExpectRestored(run, "the advertisement's end");
  }
}

// With a run's own end (--for) the advertisement leaves by itself as after a key: the last page
// left in the terminal is the one x leaves, and the exit status 0.
TEST(TerminalFrontEnd, ItsOwnEndLeavesTheLastPageOfAKey) {
  const std::string time = "21:30:00.00";
  PtyRun run(Quorvale, Options({"QUORVALE_TIME=" + time}, {"--mute", "--for", "2s"}));
  ASSERT_TRUE(run.WaitForExit(WaitMs * 2));
  EXPECT_EQ(WEXITSTATUS(run.WaitStatus()), 0);
  CapturedPage page = Capture("--time " + time + " --keys '5s x' --text exit=-");
  ExpectRecordedRow(run.Terminal(), 1, page, 2);
  ExpectRecordedRow(run.Terminal(), 3, page, 25);
  ExpectRestored(run, "its own end");
}

TEST(TerminalFrontEnd, AnUnknownOptionIsNamedWithItsControlBytesEscaped) {
  PtyRun run(TestProgram, Options({"QUORVALE_TEST_PROGRAM=keys"}, {"--mute", "-\x1b]2;owned\x07\x1b[2J"}));
  ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 1, "keys:"); }, WaitMs)) << Screen(run);
  run.Type("q");
  ASSERT_TRUE(run.WaitForExit(WaitMs));
  EXPECT_TRUE(RowStartsWith(run, 1, "quorvale: '-\\x1b]2;owned\\x07\\x1b[2J' is not an option")) << Screen(run);
}

TEST(TerminalFrontEnd, WithoutATerminalItSaysSoAndEndsWithOne) {
  int out[2], err[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    execl(Quorvale, Quorvale, nullptr);
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  std::string output, error;
  char buffer[1024];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, size_t(n));
  while ((n = read(err[0], buffer, sizeof buffer)) > 0) error.append(buffer, size_t(n));
  int status;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(output, "");
  EXPECT_NE(error.find("needs a terminal"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), error.size() - 1) << "one line: " << error;
}

// ---- what the environment says of the terminal ------------------------------------------------------

// A terminfo entry of a terminal that cannot place its cursor, compiled into a folder of its own.
std::string TerminfoWithoutCursorAddressing() {
  std::string folder = TemporaryPath("quorvale-terminfo-XXXXXX");
  if (!mkdtemp(folder.data())) return std::string();
  std::string source = std::string(folder) + "/nocup.src";
  std::ofstream(source) << "nocup|a printing terminal,\n\tcols#80, lines#24, bel=^G, cr=\\r, cud1=\\n, ind=\\n,\n";
  std::string command = "tic -o " + std::string(folder) + " " + source + " 2>/dev/null";
  return std::system(command.c_str()) == 0 ? folder : std::string();
}

TEST(TerminalFrontEnd, ATerminalThatCannotPlaceItsCursorGetsOneLineAndStatusOne) {
  std::string terminfo = TerminfoWithoutCursorAddressing();
  if (terminfo.empty()) SKIP_FOR_MISSING_TOOL() << "no tic to compile a terminfo entry (Debian's ncurses-bin)";
  struct TermCase {
    const char* name;
    std::vector<std::string> environment;
  };
  const TermCase cases[] = {
      {"TERM not set", {"-TERM"}},
      {"TERM empty", {"TERM="}},
      {"TERM=dumb", {"TERM=dumb"}},
      {"an entry without cup", {"TERM=nocup", "TERMINFO=" + terminfo}},
  };
  for (const TermCase& c : cases) {
    std::vector<std::string> environment = c.environment;
    environment.push_back("QUORVALE_TEST_PROGRAM=keys");
    PtyRun run(TestProgram, Options(environment));
    ASSERT_TRUE(run.WaitForExit(WaitMs)) << c.name;
    ASSERT_TRUE(WIFEXITED(run.WaitStatus())) << c.name;
    EXPECT_EQ(WEXITSTATUS(run.WaitStatus()), 1) << c.name;
    const std::string& out = run.Output();
    EXPECT_EQ(out.rfind("quorvale: ", 0), 0u) << c.name << ": " << out;
    EXPECT_NE(out.find("cursor"), std::string::npos) << c.name << ": " << out;
    EXPECT_EQ(out.find("\r\n"), out.size() - 2) << c.name << ": one line, and nothing else: " << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << c.name << ": " << out;
    EXPECT_EQ(DescribeModes(run.ModesNow()), DescribeModes(run.ModesAtStart())) << c.name;
  }
  std::system(("rm -rf " + terminfo).c_str());

  // A name terminfo does not know is taken for a terminal like xterm, as before.
  PtyRun run(TestProgram, Options({"TERM=xterm-of-some-new-kind", "QUORVALE_TEST_PROGRAM=keys"}));
  ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 1, "keys:"); }, WaitMs)) << Screen(run);
  run.Type("q");
  ASSERT_TRUE(run.WaitForExit(WaitMs));
  EXPECT_EQ(WEXITSTATUS(run.WaitStatus()), 0);
}

TEST(TerminalFrontEnd, ALocaleThatIsNotUtf8GetsTheCodePageDrawnInAscii) {
  struct LocaleCase {
    const char* name;
    std::vector<std::string> environment;
    bool utf8;
  };
  const LocaleCase cases[] = {
      {"LC_ALL=C", {"LC_ALL=C"}, false},
      {"LANG=POSIX", {"LANG=POSIX"}, false},
      {"LC_CTYPE=C over LANG=C.UTF-8", {"LC_CTYPE=C"}, false},
      {"LANG=C.UTF-8", {}, true},
      {"a UTF-8 locale that is not installed counts by its name", {"LC_ALL=xx_XX.UTF-8"}, true},
  };
  for (const LocaleCase& c : cases) {
    std::vector<std::string> environment = c.environment;
    environment.push_back("QUORVALE_TEST_PROGRAM=keys");
    PtyRun run(TestProgram, Options(environment));
    ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 20, "AAAA"); }, WaitMs)) << c.name << "\n" << Screen(run);
    VirtualTerminal& terminal = run.Terminal();
    auto cell = [&](int code) { return terminal.CellAt(1 + code % 16, 3 + code / 16).text; };
    if (c.utf8) {
      EXPECT_EQ(cell(0xDB), "█") << c.name;
      EXPECT_EQ(cell(0x82), "é") << c.name;
    } else {
      for (int code = 0x20; code < 0x7F; ++code) EXPECT_EQ(cell(code), std::string(1, char(code))) << c.name << " " << code;
      for (int code : {0xB3, 0xBA, 0xC4, 0xCD, 0xDA, 0xBF, 0xC0, 0xD9, 0xC5, 0xCE, 0xB4, 0xC3})
        EXPECT_NE(std::string("+-|").find(cell(code)), std::string::npos) << c.name << ": box " << std::hex << code;
      for (int code : {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF})
        EXPECT_EQ(cell(code), "#") << c.name << ": block " << std::hex << code;
      EXPECT_EQ(cell(0x80), "C") << c.name;
      EXPECT_EQ(cell(0x82), "e") << c.name;
      EXPECT_EQ(cell(0x18), "^") << c.name;
      for (int code = 0; code < 256; ++code) EXPECT_EQ(cell(code).size(), 1u) << c.name << " " << code;
      for (char byte : run.Output()) ASSERT_GE(int(byte), 0) << c.name << ": a byte beyond ASCII";
      // The notice too.
      run.Resize(60, 20);
      ASSERT_TRUE(run.PumpUntil([&] { return ScreenHas(run, "80x25") && ScreenHas(run, "60x20"); }, WaitMs)) << Screen(run);
      for (char byte : run.Output()) ASSERT_GE(int(byte), 0) << c.name << ": a byte beyond ASCII";
    }
    run.Type("q");
    ASSERT_TRUE(run.WaitForExit(WaitMs)) << c.name;
  }
}

// Every SGR parameter in the output, once each.
std::set<int> RenditionParameters(const std::string& output) {
  std::set<int> parameters;
  for (size_t at = output.find("\x1b["); at != std::string::npos; at = output.find("\x1b[", at + 1)) {
    size_t end = output.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || output[end] != 'm') continue;
    std::stringstream list(output.substr(at + 2, end - at - 2));
    std::string item;
    while (std::getline(list, item, ';')) parameters.insert(item.empty() ? 0 : std::stoi(item));
  }
  return parameters;
}

TEST(TerminalFrontEnd, NoColorGetsTheMonochromeLook) {
  PtyRun run(TestProgram, Options({"NO_COLOR=1", "QUORVALE_TEST_PROGRAM=keys"}));
  ASSERT_TRUE(run.PumpUntil([&] { return RowStartsWith(run, 20, " AAAA"); }, WaitMs)) << Screen(run);
  VirtualTerminal& terminal = run.Terminal();
  // Row 20 holds an A in each colour on black: as a monochrome display shows those attributes, 00h and
  // 08h dark, x1h underlined, the intensity bit bright.
  struct Look {
    int colour;
    const char* text;
    bool bold, underline;
  };
  const Look looks[] = {{0, " ", false, false}, {1, "A", false, true},  {2, "A", false, false}, {7, "A", false, false},
                        {8, " ", false, false},  {9, "A", true, true},   {14, "A", true, false}, {15, "A", true, false}};
  for (const Look& look : looks) {
    VirtualTerminal::Cell cell = terminal.CellAt(1 + look.colour, 20);
    EXPECT_EQ(cell.text, look.text) << look.colour;
    EXPECT_EQ(cell.bold, look.bold) << look.colour;
    EXPECT_EQ(cell.underline, look.underline) << look.colour;
    EXPECT_FALSE(cell.reverse) << look.colour;
    EXPECT_TRUE(cell.foreground.isDefault && cell.background.isDefault) << look.colour;
  }
  EXPECT_EQ(terminal.RowText(20).substr(29, 3), "rev");
  EXPECT_TRUE(terminal.CellAt(30, 20).reverse) << "70h is reverse video";
  run.Type("q");
  ASSERT_TRUE(run.WaitForExit(WaitMs));
  EXPECT_EQ(RenditionParameters(run.Output()), (std::set<int>{0, 1, 4, 7, 22, 24, 27})) << "no colour at all";

  // Set but empty, NO_COLOR asks for nothing.
  PtyRun coloured(TestProgram, Options({"NO_COLOR=", "QUORVALE_TEST_PROGRAM=keys"}));
  ASSERT_TRUE(coloured.PumpUntil([&] { return RowStartsWith(coloured, 20, "AAAA"); }, WaitMs));
  EXPECT_EQ(coloured.Terminal().CellAt(1 + 4, 20).foreground.red, VgaPalette[4].red);
  coloured.Type("q");
  ASSERT_TRUE(coloured.WaitForExit(WaitMs));
}

// ---- sound ----------------------------------------------------------------------------------------

TEST(TerminalFrontEnd, ClicksReachTheAudioDeviceAsLongAsTheyWerePlayed) {
  std::string path = TemporaryPath("quorvale-audio-XXXXXX");
  int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  close(fd);
  // SDL's disk driver: the device writes what it is given to a file, at the device's pace. Named in
  // SDL_AUDIODRIVER, SDL is the only device tried, in the terminal too (where ALSA otherwise comes
  // first), so the file gets the clicks whatever sound card the machine has.
  PtyRun run(TestProgram, Options({"QUORVALE_TEST_PROGRAM=clicks", "SDL_AUDIODRIVER=disk",
                                   std::string("SDL_DISKAUDIOFILE=") + path}, {}));
  ASSERT_TRUE(run.WaitForExit(WaitMs));
  EXPECT_EQ(WEXITSTATUS(run.WaitStatus()), 0);
  std::ifstream file(path, std::ios::binary);
  std::vector<int16_t> samples;
  int16_t sample;
  while (file.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
  unlink(path.c_str());
  std::vector<std::pair<size_t, size_t>> runs;  // start, length of each stretch of sound
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) continue;
    size_t start = i;
    while (i < samples.size() && samples[i] != 0) ++i;
    runs.push_back({start, i - start});
  }
  // Whether the first click comes out depends on how soon the device opens; the ones that do come
  // out are 20 ms long (960 samples at 48 kHz) and 50 ms apart, to within the program's own
  // calibrated waits (a tenth of a millisecond), where frames would place them 14 ms apart.
  ASSERT_GE(runs.size(), 3u) << samples.size() << " samples";
  EXPECT_LE(runs.size(), 5u);
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_NEAR(double(runs[i].second), 960.0, 5.0) << "click " << i;
    if (i > 0) {
      EXPECT_NEAR(double(runs[i].first - runs[i - 1].first), 2400.0, 5.0) << "click " << i;
    }
  }
  ExpectRestored(run, "with sound");
}

TEST(TerminalFrontEnd, WithNoAudioDeviceTheSpeakerIsSilentAndNothingIsSaid) {
  // A sound server that takes the connection and never answers.
  std::string socketPath = TemporaryPath("quorvale-silent-server-" + std::to_string(getpid()));
  int server = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  unlink(socketPath.c_str());
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(server, 8), 0);

  const std::vector<std::vector<std::string>> environments = {
      {"SDL_AUDIODRIVER=nosuchdriver"},
      {"SDL_AUDIODRIVER=alsa"},
      {"SDL_AUDIODRIVER=pulseaudio", "PULSE_SERVER=unix:" + socketPath},
  };
  for (const std::vector<std::string>& environment : environments) {
    std::string name = environment.back();
    std::vector<std::string> all = environment;
    all.push_back("QUORVALE_TEST_PROGRAM=clicks");
    PtyRun run(TestProgram, Options(all, {}));
    ASSERT_TRUE(run.WaitForExit(WaitMs)) << name;
    EXPECT_EQ(WEXITSTATUS(run.WaitStatus()), 0) << name;
    for (const char* word : {"SDL", "ALSA", "audio", "sound", "rror"}) {
      EXPECT_EQ(run.Output().find(word), std::string::npos) << name << ": " << word;
    }
    ExpectRestored(run, name);
  }
  close(server);
  unlink(socketPath.c_str());
}

}  // namespace
