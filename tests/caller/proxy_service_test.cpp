// The telnet service behind a load balancer (--proxy-protocol), with the echoing stand-in call: the
// log names the caller the PROXY header gives, whether it comes whole or a byte at a time, and the
// caller's own bytes after it reach the call; a connection with a bad header or none is closed and
// logged, and the service goes on. Without the option a header is the caller's typing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "service_process.h"
#include "telnet_test_client.h"

namespace {

const int Wait = 20000;

std::string Version2Ipv4(const std::string& fields = "") {
  std::string block = std::string("\xcb\x00\x71\x09\x0a\x00\x00\x01\xa0\x28\x00\x17", 12) + fields;  // 203.0.113.9:41000
  std::string header("\r\n\r\n\0\r\nQUIT\n\x21\x11", 14);
  header += char(block.size() >> 8);
  header += char(block.size() & 0xFF);
  return header + block;
}

TEST(ProxyService, TheLogNamesTheCallerTheHeaderGives) {
  ServiceProcess service(STAND_IN_SERVICE, 4, {.proxyProtocol = true});
  struct Case {
    const char* name;
    std::string header;
    size_t pieceSize;  // 0: one write
    const char* logged;
  };
  const Case cases[] = {
      {"v1", "PROXY TCP4 203.0.113.7 10.0.0.1 40000 23\r\n", 0, "call from 203.0.113.7:40000: hung up"},
      {"v1 a byte at a time", "PROXY TCP6 2001:db8::7 ::1 40001 23\r\n", 1, "call from [2001:db8::7]:40001: hung up"},
      {"v2 with a field of its own", Version2Ipv4(std::string("\xe0\x00\x02id", 5)), 0,
       "call from 203.0.113.9:41000: hung up"},
      {"v2 in three pieces", Version2Ipv4(), 7, "call from 203.0.113.9:41000: hung up"},
  };
  int calls = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TelnetTestClient caller = TelnetTestClient::Connect(service.Port());
    caller.Send(c.header + "hello", c.pieceSize);
    ASSERT_TRUE(caller.AnswerUntil("ansi", 80, 25, "typed hello", Wait)) << caller.Decoded().data << service.Log();
    caller.HangUp();
    ASSERT_TRUE(service.WaitForLog("hung up", ++calls, Wait)) << service.Log();
    EXPECT_NE(service.Log().find(c.logged), std::string::npos) << service.Log();
  }
  EXPECT_EQ(service.Log().find("127.0.0.1"), std::string::npos) << "the balancer is never named as the caller";
}

TEST(ProxyService, ABadHeaderOrNoneIsClosedAndLoggedAndTheServiceGoesOn) {
  ServiceProcess service(STAND_IN_SERVICE, 2, {.proxyProtocol = true});
  int before = service.DescriptorCount();
  const std::pair<std::string, const char*> cases[] = {
      {"\xff\xfd\x18", "refused: no PROXY header"},
      {"GET / HTTP/1.1\r\n", "refused: no PROXY header"},
      {"PROXY TCP4 1.2.3.4 5.6.7.8 1\r\n", "refused: a malformed PROXY v1 line"},
      {"PROXY TCP4 " + std::string(200, '9'), "refused: a PROXY v1 line longer than 107 bytes"},
      {std::string("\r\n\r\n\0\r\nQUIT\n\x21\x31\x00\x00", 16), "refused: a PROXY v2 header of the family 31h"},
      {std::string("\r\n\r\n\0\r\nQUIT\n\x21\x11\xff\xff", 16), "refused: a PROXY v2 header of 65551 bytes"},
  };
  for (const auto& [bytes, logged] : cases) {
    TelnetTestClient caller = TelnetTestClient::Connect(service.Port());
    caller.Send(bytes);
    EXPECT_TRUE(caller.ReadToEnd(Wait)) << logged;
    EXPECT_EQ(caller.Received(), "") << "nothing reaches a connection without its header: " << logged;
    EXPECT_TRUE(service.WaitForLog(logged, 1, Wait)) << service.Log();
  }
  // A connection that sends nothing holds no line and is closed after 5 s; a caller meanwhile is served.
  TelnetTestClient silent = TelnetTestClient::Connect(service.Port());
  auto connected = std::chrono::steady_clock::now();
  TelnetTestClient second = TelnetTestClient::Connect(service.Port()), third = TelnetTestClient::Connect(service.Port());
  for (TelnetTestClient* caller : {&second, &third}) {
    caller->Send("PROXY TCP4 198.51.100.1 10.0.0.1 2000 23\r\n");
    EXPECT_TRUE(caller->ReadUntil("descriptors", Wait)) << service.Log();
  }
  EXPECT_TRUE(silent.ReadToEnd(Wait));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - connected).count();
  EXPECT_GT(seconds, 4.5);
  EXPECT_LT(seconds, 8.0);
  EXPECT_TRUE(service.WaitForLog("refused: no PROXY header within 5 s", 1, Wait)) << service.Log();
  second.HangUp();
  third.HangUp();
  ASSERT_TRUE(service.WaitForLog("call from 198.51.100.1:2000: hung up", 2, Wait)) << service.Log();
  EXPECT_TRUE(service.WaitForNoChildren(Wait));
  for (int i = 0; i < 200 && service.DescriptorCount() != before; i++) usleep(10000);
  EXPECT_EQ(service.DescriptorCount(), before) << service.Descriptors();
}

// Behind a balancer every connection comes from the balancer's address: the lines per address count
// by the caller the header names.
TEST(ProxyService, TheLinesPerAddressCountTheHeadersCaller) {
  ServiceProcess service(STAND_IN_SERVICE, 4, {.perAddress = 1, .proxyProtocol = true});
  TelnetTestClient first = TelnetTestClient::Connect(service.Port()), second = TelnetTestClient::Connect(service.Port()),
                   again = TelnetTestClient::Connect(service.Port());
  first.Send("PROXY TCP4 203.0.113.7 10.0.0.1 40000 23\r\n");
  ASSERT_TRUE(first.ReadUntil("descriptors", Wait)) << service.Log();
  second.Send("PROXY TCP4 198.51.100.2 10.0.0.1 40001 23\r\n");
  EXPECT_TRUE(second.ReadUntil("descriptors", Wait)) << "another caller behind the same balancer: " << service.Log();
  again.Send("PROXY TCP4 203.0.113.7 10.0.0.1 40002 23\r\n");
  EXPECT_TRUE(again.ReadUntil("too many calls from your address", Wait)) << service.Log();
  EXPECT_TRUE(service.WaitForLog("call from 203.0.113.7:40002: turned away", 1, Wait)) << service.Log();
}

// Without --proxy-protocol a header is never trusted: it is what the caller typed.
TEST(ProxyService, WithoutTheOptionAHeaderIsTheCallersTyping) {
  ServiceProcess service(STAND_IN_SERVICE, 2);
  TelnetTestClient caller = TelnetTestClient::Connect(service.Port());
  caller.Send("PROXY TCP4 203.0.113.7 10.0.0.1 40000 23\r\n");
  ASSERT_TRUE(caller.AnswerUntil("ansi", 80, 25, "typed PROXY TCP4 203.0.113.7", Wait)) << caller.Decoded().data;
  caller.HangUp();
  ASSERT_TRUE(service.WaitForLog("hung up", 1, Wait)) << service.Log();
  EXPECT_NE(service.Log().find("call from 127.0.0.1:"), std::string::npos) << service.Log();
  EXPECT_EQ(service.Log().find("203.0.113.7"), std::string::npos) << service.Log();
}

}  // namespace
