// quorvale's service under load and bad callers on loopback: 200 callers at once each see the title
// screen and leave nothing behind; callers who hang up in the reveal or in the font's upload, a
// caller who stops reading (its call's memory stays bounded, the others are served), window sizes
// of nothing and of more than any screen.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "loopback_port.h"
#include "tests/support/child_process.h"
#include "telnet_test_client.h"
#include "tests/support/wait_for.h"
#include "tests/support/process_tree.h"

namespace {

const char Title[] = "legends found a board";
const char CtermAnswer[] = "\x1b[=67;84;101;114;109;1;332c";

int Descriptors(pid_t pid) {
  int count = 0;
  if (DIR* folder = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
    while (dirent* entry = readdir(folder)) count += entry->d_name[0] != '.';
    closedir(folder);
  }
  return count;
}

long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

class CallerLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = FreePort();
    service_ = std::make_unique<ChildProcess>(
        QUORVALE,
        std::vector<std::string>{"--serve", "127.0.0.1:" + std::to_string(port_), "--lines", "250",
                                 "--lines-per-address", "250"},  // its callers all come from 127.0.0.1
        std::vector<std::string>{"QUORVALE_TIME=21:00:00.00"}, PipesInOurSession);
    ASSERT_TRUE(WaitFor([&] { return service_->Errors().find("taking calls") != std::string::npos; }, 10000));
    descriptorsBefore_ = Descriptors(service_->Pid());
  }

  void ExpectNothingLeft() {
    EXPECT_TRUE(WaitFor([&] { return ChildrenOf(service_->Pid()).empty(); }, 30000))
        << ChildrenOf(service_->Pid()).size() << " calls still running";
    EXPECT_TRUE(WaitFor([&] { return Descriptors(service_->Pid()) == descriptorsBefore_; }, 5000))
        << Descriptors(service_->Pid()) << " descriptors, " << descriptorsBefore_ << " before";
  }

  // A caller who answers as SyncTERM (or with that type and size) and sees the title.
  bool SeesTitle(const std::string& type, int columns, int rows, const char* text = Title) {
    TelnetTestClient caller = TelnetTestClient::Connect(port_);
    if (!caller.AnswerUntil(type, columns, rows, "\x1b[c", 10000)) return false;
    caller.Send(CtermAnswer);
    return caller.AnswerUntil(type, columns, rows, text, 10000);
  }

  int port_ = 0, descriptorsBefore_ = 0;
  std::unique_ptr<ChildProcess> service_;
};

TEST_F(CallerLoad, TwoHundredCallersAtOnceEachSeeTheTitle) {
  const int Callers = 200;
  std::vector<TelnetTestClient> callers;
  for (int i = 0; i < Callers; ++i) callers.push_back(TelnetTestClient::Connect(port_));
  int saw = 0;
  for (TelnetTestClient& caller : callers) saw += caller.AnswerUntil("ansi", 80, 25, Title, 60000);
  EXPECT_EQ(saw, Callers) << service_->Errors();
  for (TelnetTestClient& caller : callers) caller.HangUp();
  ExpectNothingLeft();
}

TEST_F(CallerLoad, CallersWhoHangUpInTheRevealOrTheFontsUploadEndOnlyTheirCall) {
  for (const char* during : {"\x1bPCTerm:Font:", "\x1b[|"}) {
    SCOPED_TRACE(during);
    TelnetTestClient caller = TelnetTestClient::Connect(port_);
    ASSERT_TRUE(caller.AnswerUntil("syncterm", 80, 25, "\x1b[c", 10000));
    caller.Send(CtermAnswer);
    ASSERT_TRUE(caller.AnswerUntil("syncterm", 80, 25, during, 10000));
    caller.HangUp();
  }
  EXPECT_TRUE(SeesTitle("syncterm", 80, 25));
  EXPECT_TRUE(WaitFor([&] { return service_->Errors().find("hung up") != std::string::npos; }, 10000));
  ExpectNothingLeft();
}

// A caller whose terminal stops reading: frames are drawn only when the line has sent the last one,
// so the call's memory stays where it was while the others are served as ever.
TEST_F(CallerLoad, ACallerWhoStopsReadingCostsNoMemory) {
  TelnetTestClient stuck = TelnetTestClient::Connect(port_);
  int small = 4096;
  setsockopt(stuck.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ASSERT_TRUE(stuck.AnswerUntil("syncterm", 80, 25, "\x1b[c", 10000));
  stuck.Send(CtermAnswer);
  ASSERT_TRUE(WaitFor([&] { return ChildrenOf(service_->Pid()).size() == 1; }, 5000));
  pid_t call = ChildrenOf(service_->Pid())[0];
  std::this_thread::sleep_for(std::chrono::seconds(3));
  long early = ResidentKb(call);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(SeesTitle("syncterm", 80, 25));
  std::this_thread::sleep_for(std::chrono::seconds(10));
  long late = ResidentKb(call);
  EXPECT_LT(late - early, 256) << early << " kB after 3 s, " << late << " kB after 13 s";
  stuck.HangUp();
  ExpectNothingLeft();
}

TEST_F(CallerLoad, WindowSizesOfNothingAndOfMoreThanAnyScreen) {
  EXPECT_TRUE(SeesTitle("syncterm", 0, 0));
  EXPECT_TRUE(SeesTitle("xterm", 65535, 65535));
  EXPECT_TRUE(SeesTitle("ansi", 20, 10, "80x25"));  // the notice, in ASCII's x
  ExpectNothingLeft();
}

}  // namespace
