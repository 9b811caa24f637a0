// The telnet line over a socketpair: what it offers, how it answers, and what of the caller's bytes
// reaches the screen, with every input split at every byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "host/caller/telnet_line.h"
#include "telnet_test_client.h"

namespace {

using namespace std::string_literals;

// A telnet line on one end of a socketpair, the test's caller on the other.
struct LinePair {
  explicit LinePair(TelnetLine::Negotiation negotiation = TelnetLine::Negotiation::Offer, LineOptions options = {}) {
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    line = std::make_unique<TelnetLine>(fds[0], negotiation, options);
  }
  ~LinePair() {
    line.reset();
    close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
  }
  void CallerSends(std::string_view bytes) { ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // What the line sent the caller so far.
  std::string CallerReads() {
    std::string got;
    char buffer[65536];
    ssize_t n;
    while ((n = recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0) got.append(buffer, size_t(n));
    return got;
  }
  void CallerHangsUp() {
    close(fds[1]);
    fds[1] = -1;
  }
  int fds[2];
  std::unique_ptr<TelnetLine> line;
};

const std::string Offers[] = {"WILL BINARY", "DO BINARY", "WILL SGA", "DO SGA", "WILL ECHO", "DO NAWS", "DO TTYPE"};

TEST(TelnetLine, OffersItsOptionsAndAsksForTheTypeOnceAgreed) {
  LinePair pair;
  TelnetReceived first = DecodeTelnet(pair.CallerReads());
  EXPECT_EQ(first.commands, std::vector<std::string>(std::begin(Offers), std::end(Offers)));
  EXPECT_EQ(first.data, "");
  pair.CallerSends("\xff\xfb\x18");  // WILL TTYPE
  pair.line->ReadTyped();
  EXPECT_EQ(DecodeTelnet(pair.CallerReads()).commands, std::vector<std::string>{"SB TTYPE SEND"});
}

TEST(TelnetLine, RefusesEveryOtherOption) {
  LinePair pair;
  pair.CallerReads();
  // WILL STATUS, DO TIMING-MARK, WILL NEW-ENVIRON, DO COMPRESS2, WILL 255, DO LINEMODE
  pair.CallerSends("\xff\xfb\x05\xff\xfd\x06\xff\xfb\x27\xff\xfd\x56\xff\xfb\xff\xff\xfd\x22");
  EXPECT_EQ(pair.line->ReadTyped(), "");
  EXPECT_EQ(DecodeTelnet(pair.CallerReads()).commands,
            (std::vector<std::string>{"DONT 5", "WONT 6", "DONT 39", "WONT 86", "DONT 255", "WONT 34"}));
}

TEST(TelnetLine, EchoesNothingBackAndDoublesIacInWhatItSends) {
  LinePair pair;
  pair.CallerReads();
  pair.CallerSends("secret\r\n");
  EXPECT_EQ(pair.line->ReadTyped(), "secret\r");
  pair.line->Send("a\xff" "b");
  EXPECT_EQ(pair.CallerReads(), "a\xff\xff" "b");
}

struct TypingCase {
  const char* name;
  std::string input;
  std::string typed;
  CallerLine::Terminal facts;
};

const std::string LongType(10240, 'X');
const std::string LongEnviron = "\xff\xfa\x27"s + std::string(20000, 'E') + "\xff\xf0"s;

const TypingCase TypingCases[] = {
    {"plain text", "hello", "hello", {}},
    {"IAC IAC is a 255", "a\xff\xff" "b", "a\xff" "b", {}},
    {"CR NUL and CR LF come as CR", "1\r\0" "2\r\n3\r4\r\r\n"s, "1\r2\r3\r4\r\r", {}},
    {"a window size", "\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0" "x"s, "x", {"", 80, 25}},
    {"a size of 0x0 is not known", "\xff\xfa\x1f\x00\x00\x00\x00\xff\xf0"s, "", {"", 0, 0}},
    {"65535x65535 is clamped", "\xff\xfa\x1f\xff\xff\xff\xff\xff\xff\xff\xff\xff\xf0"s, "",
     {"", TelnetLine::MaxColumns, TelnetLine::MaxRows}},
    {"a width of 255 with its IAC doubled", "\xff\xfa\x1f\x00\xff\xff\x00\x32\xff\xf0"s, "", {"", 255, 50}},
    {"a size of the wrong length is ignored", "\xff\xfa\x1f\x00\x50\x00\xff\xf0" "y"s, "y", {}},
    {"the last window size counts",
     "\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0\xff\xfa\x1f\x00\x84\x00\x32\xff\xf0"s, "", {"", 132, 50}},
    {"a terminal type", "\xff\xfa\x18\x00syncterm\xff\xf0ok"s, "ok", {"syncterm", 0, 0}},
    {"a 10 KB terminal type is cut, none of it typed", "\xff\xfa\x18\x00"s + LongType + "\xff\xf0" "after"s, "after",
     {std::string(TelnetLine::MaxTerminalType, 'X'), 0, 0}},
    {"a 20 KB subnegotiation of another option is dropped", LongEnviron + "after", "after", {}},
    {"COMPRESS2 from the caller compresses nothing", "\xff\xfa\x56\xff\xf0plain"s, "plain", {}},
    {"commands in the typing are taken out", "a\xff\xf1" "b\xff\xf9" "c\xff\xf6" "d\xff\xf3" "e\xff\xf2" "f"s, "abcdef", {}},
    {"negotiations in the typing are taken out", "a\xff\xfb\x03" "b\xff\xfe\x01" "c"s, "abc", {}},
    {"a subnegotiation cut short by a command ends there", "\xff\xfa\x18\x00vt\xff\xfb\x03" "z"s, "z", {"vt", 0, 0}},
    {"a stray SE is nothing", "a\xff\xf0" "b"s, "ab", {}},
    {"IAC IAC in a terminal type is a 255, which is no character of it",
     "\xff\xfa\x18\x00" "a\xff\xff" "b\xff\xf0"s, "", {"ab", 0, 0}},
};

void PrintTo(const TypingCase& test, std::ostream* out) { *out << test.name; }

class TelnetTyping : public testing::TestWithParam<TypingCase> {};

// What arrives, fed in two reads split at byte at (0: in one read).
void ExpectTyping(const TypingCase& test, size_t at) {
  LinePair pair(TelnetLine::Negotiation::DoneByBoard);
  pair.CallerSends(std::string_view(test.input).substr(0, at));
  std::string typed = pair.line->ReadTyped();
  pair.CallerSends(std::string_view(test.input).substr(at));
  typed += pair.line->ReadTyped();
  EXPECT_EQ(typed, test.typed) << test.name << ", split at " << at;
  CallerLine::Terminal facts = pair.line->TerminalFacts();
  EXPECT_EQ(facts.type, test.facts.type) << test.name << ", split at " << at;
  EXPECT_EQ(facts.columns, test.facts.columns) << test.name << ", split at " << at;
  EXPECT_EQ(facts.rows, test.facts.rows) << test.name << ", split at " << at;
}

TEST_P(TelnetTyping, SplitAtEveryByte) {
  const TypingCase& test = GetParam();
  size_t step = test.input.size() > 512 ? 97 : 1;  // the long inputs at every 97th byte
  for (size_t at = 0; at <= test.input.size(); at += step) ExpectTyping(test, at);
  ExpectTyping(test, test.input.size() - 1);
}

TEST_P(TelnetTyping, ByteByByte) {
  const TypingCase& test = GetParam();
  LinePair pair(TelnetLine::Negotiation::DoneByBoard);
  std::string typed;
  for (char byte : test.input) {
    pair.CallerSends(std::string_view(&byte, 1));
    typed += pair.line->ReadTyped();
  }
  EXPECT_EQ(typed, test.typed) << test.name;
  EXPECT_EQ(pair.line->TerminalFacts().type, test.facts.type) << test.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, TelnetTyping, testing::ValuesIn(TypingCases), [](const auto& info) {
  std::string name;
  for (const char* c = info.param.name; *c; c++) name += std::isalnum(uint8_t(*c)) ? *c : '_';
  return name;
});

TEST(TelnetLine, BinaryNoiseCostsBoundedMemoryAndNeverMoreTypingThanInput) {
  std::mt19937 random(19);
  for (int round = 0; round < 200; round++) {
    LinePair pair;
    std::string noise(size_t(random() % 8192), '\0');
    for (char& byte : noise) byte = char(random() % 4 ? random() : 0xff);  // IAC often
    size_t typed = 0;
    for (size_t at = 0; at < noise.size();) {
      size_t piece = std::min(noise.size() - at, size_t(1 + random() % 700));
      pair.CallerSends(std::string_view(noise).substr(at, piece));
      typed += pair.line->ReadTyped().size();
      at += piece;
      pair.CallerReads();  // the line's answers to whatever the noise asked
    }
    EXPECT_LE(typed, noise.size());
    EXPECT_LE(pair.line->TerminalFacts().type.size(), TelnetLine::MaxTerminalType);
    EXPECT_LE(pair.line->TerminalFacts().columns, TelnetLine::MaxColumns);
    EXPECT_LE(pair.line->Pending(), LineOptions{}.maxPending);
    EXPECT_FALSE(pair.line->HungUp());
  }
}

TEST(TelnetLine, AwaitFactsKeepsWhatWasTypedMeanwhile) {
  LinePair pair;
  pair.CallerReads();
  pair.CallerSends("\xff\xfb\x18\xff\xfb\x1f" + WindowSizeBytes(80, 25) + "early" + TerminalTypeBytes("ANSI-BBS"));
  pair.line->AwaitFacts(5000);
  CallerLine::Terminal facts = pair.line->TerminalFacts();
  EXPECT_EQ(facts.type, "ANSI-BBS");
  EXPECT_EQ(facts.columns, 80);
  EXPECT_EQ(facts.rows, 25);
  EXPECT_EQ(pair.line->ReadTyped(), "early");
}

// A caller who refuses TTYPE and NAWS has answered: the line does not wait out the time.
TEST(TelnetLine, AwaitFactsEndsOnRefusals) {
  LinePair pair;
  pair.CallerSends("\xff\xfc\x18\xff\xfc\x1f");  // WONT TTYPE, WONT NAWS
  auto started = std::chrono::steady_clock::now();
  pair.line->AwaitFacts(20000);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(pair.line->TerminalFacts().type, "");
}

TEST(TelnetLine, AwaitFactsEndsWhenTheCallerHangsUp) {
  LinePair pair;
  pair.CallerHangsUp();
  auto started = std::chrono::steady_clock::now();
  pair.line->AwaitFacts(20000);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_TRUE(pair.line->HungUp());
}

TEST(TelnetLine, ALineTheBoardNegotiatedSendsNothingOfItsOwnAndWaitsForNothing) {
  LinePair pair(TelnetLine::Negotiation::DoneByBoard);
  EXPECT_EQ(pair.CallerReads(), "");
  auto started = std::chrono::steady_clock::now();
  pair.line->AwaitFacts(20000);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  pair.line->Send("\xff");
  EXPECT_EQ(pair.CallerReads(), "\xff\xff");
}

TEST(TelnetLine, HangUpIsSeenAndWakes) {
  LinePair pair;
  pair.CallerHangsUp();
  pollfd wake{pair.line->WakeFd(), POLLIN, 0};
  EXPECT_EQ(poll(&wake, 1, 5000), 1);
  EXPECT_EQ(pair.line->ReadTyped(), "");
  EXPECT_TRUE(pair.line->HungUp());
  pair.line->Send("after");  // goes nowhere, and does not fail
  EXPECT_EQ(pair.line->Pending(), 0u);
}

// A caller who stops reading: Send never blocks, what waits stays under the bound, and past it the
// line is taken as hung up.
TEST(TelnetLine, ACallerWhoStopsReadingCostsBoundedMemory) {
  LineOptions options;
  options.maxPending = 256 * 1024;
  LinePair pair(TelnetLine::Negotiation::Offer, options);
  const std::string frame(16384, 'f');
  size_t mostPending = 0;
  int frames = 0;
  for (; frames < 10000 && !pair.line->HungUp(); frames++) {
    pair.line->Send(frame);
    mostPending = std::max(mostPending, pair.line->Pending());
  }
  EXPECT_TRUE(pair.line->HungUp()) << "after " << frames << " frames";
  EXPECT_LE(mostPending, options.maxPending);
  EXPECT_EQ(pair.line->Pending(), 0u);
}

TEST(TelnetLine, PendingDrainsAsTheCallerReads) {
  LinePair pair;
  pair.CallerReads();
  const std::string page(1 << 19, 'p');
  pair.line->Send(page);
  ASSERT_GT(pair.line->Pending(), 0u);  // more than a socketpair holds
  std::string got;
  for (int round = 0; round < 1000 && pair.line->Pending() > 0; round++) {
    got += pair.CallerReads();
    pollfd writable{pair.line->SendFd(), POLLOUT, 0};
    poll(&writable, 1, 100);
    pair.line->Flush();
  }
  got += pair.CallerReads();
  EXPECT_EQ(pair.line->Pending(), 0u);
  EXPECT_EQ(got, page);
}

TEST(TelnetLine, AStopRequestWakesTheLineAndStays) {
  int stop[2];
  ASSERT_EQ(pipe2(stop, O_CLOEXEC | O_NONBLOCK), 0);
  {
    LinePair pair(TelnetLine::Negotiation::Offer, {.stopFd = stop[0]});
    pollfd wake{pair.line->WakeFd(), POLLIN, 0};
    EXPECT_EQ(poll(&wake, 1, 0), 0);
    EXPECT_FALSE(pair.line->StopAsked());
    ASSERT_EQ(write(stop[1], "s", 1), 1);
    EXPECT_EQ(poll(&wake, 1, 1000), 1);
    EXPECT_TRUE(pair.line->StopAsked());
    EXPECT_TRUE(pair.line->StopAsked());
  }
  close(stop[0]);
  close(stop[1]);
}

TEST(TelnetLine, GivesTheDescriptorsFlagsBack) {
  int fds[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
  int before = fcntl(fds[0], F_GETFL);
  { TelnetLine line(fds[0], TelnetLine::Negotiation::DoneByBoard); }
  EXPECT_EQ(fcntl(fds[0], F_GETFL), before);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
