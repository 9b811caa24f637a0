// A door's line on pipes and on a pseudo-terminal: bytes pass as they are (no telnet), the line ends
// with its input, a reader gone is a hang-up and not the door's end, and the descriptors' flags and
// a terminal's modes come back as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "host/caller/stream_line.h"

namespace {

using namespace std::string_literals;

struct Pipes {
  Pipes() {
    pipe2(input, O_CLOEXEC);
    pipe2(output, O_CLOEXEC);
  }
  ~Pipes() {
    for (int fd : {input[0], input[1], output[0], output[1]})
      if (fd >= 0) close(fd);
  }
  int input[2], output[2];
};

TEST(StreamLine, PassesBytesAsTheyAreButForLineEnds) {
  Pipes pipes;
  StreamLine line(pipes.input[0], pipes.output[1]);
  std::string sent = "a\xff\xfb\x18" "b\r\n" "c\r\0" "d"s;
  ASSERT_EQ(write(pipes.input[1], sent.data(), sent.size()), ssize_t(sent.size()));
  EXPECT_EQ(line.ReadTyped(), "a\xff\xfb\x18" "b\r" "c\r" "d");
  line.Send("\xff\x1b[0m");
  char got[16] = {};
  EXPECT_EQ(read(pipes.output[0], got, sizeof got), 5);
  EXPECT_EQ(std::string(got, 5), "\xff\x1b[0m");
  EXPECT_EQ(line.TerminalFacts().columns, 0);
}

TEST(StreamLine, TheEndOfInputIsAHangUp) {
  Pipes pipes;
  StreamLine line(pipes.input[0], pipes.output[1]);
  EXPECT_EQ(line.ReadTyped(), "");
  EXPECT_FALSE(line.HungUp());
  close(pipes.input[1]);
  pipes.input[1] = -1;
  line.ReadTyped();
  EXPECT_TRUE(line.HungUp());
}

TEST(StreamLine, AReaderGoneIsAHangUpNotTheDoorsEnd) {
  Pipes pipes;
  StreamLine line(pipes.input[0], pipes.output[1]);
  close(pipes.output[0]);
  pipes.output[0] = -1;
  line.Send("anyone there?");
  EXPECT_TRUE(line.HungUp());
}

TEST(StreamLine, GivesTheDescriptorsFlagsBack) {
  Pipes pipes;
  int inputFlags = fcntl(pipes.input[0], F_GETFL), outputFlags = fcntl(pipes.output[1], F_GETFL);
  { StreamLine line(pipes.input[0], pipes.output[1]); }
  EXPECT_EQ(fcntl(pipes.input[0], F_GETFL), inputFlags);
  EXPECT_EQ(fcntl(pipes.output[1], F_GETFL), outputFlags);
}

// On a terminal: no echo and no line editing while the line lives (the caller's keys come at once
// and are not written back), the terminal's own modes afterwards.
TEST(StreamLine, ATerminalIsRawWhileTheLineLives) {
  int controller, terminal;
  ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
  termios before;
  tcgetattr(terminal, &before);
  ASSERT_TRUE(before.c_lflag & ECHO);
  {
    StreamLine line(terminal, terminal);
    termios during;
    tcgetattr(terminal, &during);
    EXPECT_FALSE(during.c_lflag & (ECHO | ICANON | ISIG));
    ASSERT_EQ(write(controller, "k", 1), 1);
    pollfd typed{line.WakeFd(), POLLIN, 0};
    ASSERT_EQ(poll(&typed, 1, 5000), 1);
    EXPECT_EQ(line.ReadTyped(), "k");  // no Enter needed
  }
  termios after;
  tcgetattr(terminal, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  close(controller);
  close(terminal);
}

}  // namespace
