// How the caller's screen uses its line while the advertisement plays: a line with nothing for it
// (no typing, no hang-up, no stop) is looked at once a frame and never read or asked about a stop,
// as a frame in the terminal looks at its keys; what the caller sends is still taken at once; a
// caller who takes nothing is hung up; the run leaves by itself at its own end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "app/advertisement.h"
#include "host/caller/caller_screen.h"
#include "host/run/exit_statuses.h"

namespace {

// A line that answers the device attributes as CTerm, then has nothing more unless the test types:
// its wake descriptor is a pipe that holds a byte exactly while something waits for the screen.
class CountingLine : public CallerLine {
 public:
  CountingLine() { pipe2(wake_, O_CLOEXEC | O_NONBLOCK); }
  ~CountingLine() override {
    close(wake_[0]);
    close(wake_[1]);
  }

  int WakeFd() const override { return wake_[0]; }
  int SendFd() const override { return -1; }
  std::string ReadTyped() override {
    if (waiting_.empty()) {
      if (started_) ++quietReads;
      return std::string();
    }
    char byte;
    while (read(wake_[0], &byte, 1) == 1) {
    }
    started_ = started_ || waiting_ == CtermAnswer;
    std::string typed;
    typed.swap(waiting_);
    return typed;
  }
  void Send(std::string_view bytes) override {
    sent += bytes;
    if (stopsReading && sent.size() > 1000 && !stuck) stuck = true, pending = 500;
    if (bytes == "\x1b[c") Arrives(CtermAnswer);
    if (typeAfterFrames > 0 && --typeAfterFrames == 0) Arrives("x");
  }
  bool HungUp() const override { return false; }
  bool StopAsked() const override {
    if (started_ && waiting_.empty()) ++quietStopQuestions;
    return false;
  }
  Terminal TerminalFacts() const override { return {"syncterm", 80, 25}; }
  void AwaitFacts(int) override {}

  bool Untaken() const { return !waiting_.empty(); }
  size_t Pending() const override { return pending; }
  void Flush() override {
    if (pending > 0 && drainsBy > 0) pending -= std::min(pending, drainsBy);
  }

  int typeAfterFrames = 0;  // types x when the screen has sent this many times (0: never)
  bool stopsReading = false;  // after the first page, 500 bytes wait for good ...
  size_t drainsBy = 0;        // ... unless it takes this many at every flush
  bool stuck = false;
  size_t pending = 0;
  int quietReads = 0;
  mutable int quietStopQuestions = 0;
  std::string sent;

 private:
  static constexpr const char* CtermAnswer = "\x1b[=67;84;101;114;109;1;332c";
  void Arrives(const std::string& bytes) {
    waiting_ += bytes;
    if (write(wake_[1], "w", 1) < 0) {
    }
  }

  int wake_[2];
  std::string waiting_;
  bool started_ = false;  // the terminal's answer taken: the screen plays
};

CallerScreenOptions HalfASecond() {
  CallerScreenOptions options;
  options.run.startCentiseconds = 21 * 360000;
  options.run.untilUs = 500000;
  return options;
}

TEST(CallerScreenLine, AQuietLineIsLookedAtNotRead) {
  CountingLine line;
  EXPECT_EQ(ServeCallerScreen(line, ProgramEntry, HalfASecond()), StoppedStatus);
  EXPECT_NE(line.sent.find("\x1b[?7l"), std::string::npos) << "the screen drew nothing";
  EXPECT_EQ(line.quietReads, 0);
  EXPECT_EQ(line.quietStopQuestions, 0);
}

TEST(CallerScreenLine, WhatTheCallerSendsIsStillTaken) {
  CountingLine line;
  line.typeAfterFrames = 3;
  ServeCallerScreen(line, ProgramEntry, HalfASecond());
  EXPECT_FALSE(line.Untaken()) << "the x typed during the title screen was never read";
  EXPECT_EQ(line.quietReads, 0);
}

}  // namespace

namespace {

// A caller who takes nothing of what waits is hung up once the time it may do so is over, with
// nothing more sent; one who takes a little at a time, however slowly, is not.
TEST(CallerScreenLine, ACallerWhoTakesNothingIsHungUp) {
  CallerScreenOptions options;
  options.run.startCentiseconds = 21 * 360000;
  options.run.untilUs = 3000000;
  options.stalledLineUs = 1000000;
  CountingLine stuck;
  stuck.stopsReading = true;
  EXPECT_EQ(ServeCallerScreen(stuck, ProgramEntry, options), StalledStatus);
  EXPECT_GT(stuck.sent.size(), 1000u) << "the first page";
  EXPECT_EQ(stuck.sent.find("\x1b[?7h"), std::string::npos) << "no way out sent to a caller who takes nothing";
  CountingLine slow;
  slow.stopsReading = true;
  slow.drainsBy = 1;
  EXPECT_EQ(ServeCallerScreen(slow, ProgramEntry, options), StoppedStatus);
}

// The run's own end (--for) at a caller's: the advertisement leaves as after a key, the call ends
// with the program's status 0 and the line left as a board expects it.
TEST(CallerScreenLine, TheRunLeavesByItselfAtItsMoment) {
  CallerScreenOptions options;
  options.run.startCentiseconds = 21 * 360000;
  options.run.untilUs = 30000000;
  options.run.leaveAtUs = 0;  // at once: after the reveal and the wipe
  CountingLine line;
  EXPECT_EQ(ServeCallerScreen(line, ProgramEntry, options), 0);
  EXPECT_NE(line.sent.find("coded by"), std::string::npos) << "the credits";
  EXPECT_EQ(line.sent.rfind("\x1b[?7h"), line.sent.size() - 5) << "the way out, last";
}

}  // namespace
