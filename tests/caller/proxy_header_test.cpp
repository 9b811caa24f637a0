// The PROXY protocol's header as balancers send it (HAProxy's send-proxy and send-proxy-v2, nginx's
// proxy_protocol, a cloud balancer's v2 with its own fields), whole and a byte at a time, and as it
// comes malformed or too long.
#include <gtest/gtest.h>

#include "host/caller/proxy_header.h"

namespace {

std::string Version2(uint8_t versionCommand, uint8_t family, const std::string& block) {
  std::string header("\r\n\r\n\0\r\nQUIT\n", 12);
  header += char(versionCommand);
  header += char(family);
  header += char(block.size() >> 8);
  header += char(block.size() & 0xFF);
  return header + block;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += char(value);
  return bytes;
}

const std::string Ipv4Block = Bytes({203, 0, 113, 7, 10, 0, 0, 1, 0x9C, 0x40, 0, 23});  // 203.0.113.7:40000
const std::string Ipv6Block = Bytes({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xA0, 0x28, 0, 23});

struct HeaderCase {
  const char* name;
  std::string bytes;
  ProxyHeader::State state;
  const char* caller;  // Done; "" for the connection's own peer
  const char* error;   // Refused: part of the reason
};

TEST(ProxyHeader, AsBalancersSendItAndAsItComesWrong) {
  const std::string v1 = "PROXY TCP4 203.0.113.7 10.0.0.1 40000 23\r\n";
  const HeaderCase cases[] = {
      {"v1 TCP4", v1, ProxyHeader::State::Done, "203.0.113.7:40000", ""},
      {"v1 TCP6", "PROXY TCP6 2001:db8::1 ::1 41000 23\r\n", ProxyHeader::State::Done, "[2001:db8::1]:41000", ""},
      {"v1 UNKNOWN", "PROXY UNKNOWN\r\n", ProxyHeader::State::Done, "", ""},
      {"v1 UNKNOWN with addresses", "PROXY UNKNOWN ffff:f...f:ffff ffff:f...f:ffff 65535 65535\r\n", ProxyHeader::State::Done, "", ""},
      {"v2 PROXY TCP4", Version2(0x21, 0x11, Ipv4Block), ProxyHeader::State::Done, "203.0.113.7:40000", ""},
      {"v2 PROXY TCP6", Version2(0x21, 0x21, Ipv6Block), ProxyHeader::State::Done, "[2001:db8::1]:41000", ""},
      {"v2 with fields (ALPN, an unknown one, NOOP)",
       Version2(0x21, 0x11, Ipv4Block + Bytes({0x01, 0, 2}) + "h2" + Bytes({0xE5, 0, 3}) + "abc" + Bytes({0x04, 0, 0})),
       ProxyHeader::State::Done, "203.0.113.7:40000", ""},
      {"v2 LOCAL: the balancer's health check", Version2(0x20, 0x00, ""), ProxyHeader::State::Done, "", ""},
      {"v2 PROXY UNSPEC", Version2(0x21, 0x00, ""), ProxyHeader::State::Done, "", ""},
      {"v1 half of it", v1.substr(0, 20), ProxyHeader::State::NeedMore, "", ""},
      {"v2 half of it", Version2(0x21, 0x11, Ipv4Block).substr(0, 20), ProxyHeader::State::NeedMore, "", ""},
      {"a telnet caller's bytes", "\xff\xfd\x18", ProxyHeader::State::Refused, "", "no PROXY header"},
      {"a WebSocket upgrade", "GET / HTTP/1.1\r\n", ProxyHeader::State::Refused, "", "no PROXY header"},
      {"v1 that never ends", "PROXY TCP4 " + std::string(120, '1'), ProxyHeader::State::Refused, "", "longer than 107"},
      {"v1 ending in LF alone", "PROXY TCP4 1.2.3.4 5.6.7.8 1 2\n", ProxyHeader::State::Refused, "", "CR LF"},
      {"v1 of another protocol", "PROXY UDP4 1.2.3.4 5.6.7.8 1 2\r\n", ProxyHeader::State::Refused, "", "malformed"},
      {"v1 with a bad address", "PROXY TCP4 1.2.3.400 5.6.7.8 1 2\r\n", ProxyHeader::State::Refused, "", "malformed"},
      {"v1 with an IPv6 address as TCP4", "PROXY TCP4 ::1 ::1 1 2\r\n", ProxyHeader::State::Refused, "", "malformed"},
      {"v1 with a port out of range", "PROXY TCP4 1.2.3.4 5.6.7.8 65536 2\r\n", ProxyHeader::State::Refused, "", "malformed"},
      {"v1 with a word missing", "PROXY TCP4 1.2.3.4 5.6.7.8 1\r\n", ProxyHeader::State::Refused, "", "malformed"},
      {"v2 of version 3", Version2(0x31, 0x11, Ipv4Block), ProxyHeader::State::Refused, "", "version 3"},
      {"v2 with an unknown command", Version2(0x22, 0x11, Ipv4Block), ProxyHeader::State::Refused, "", "command 2"},
      {"v2 over UDP", Version2(0x21, 0x12, Ipv4Block), ProxyHeader::State::Refused, "", "family 12h"},
      {"v2 from a UNIX socket", Version2(0x21, 0x31, std::string(216, '\0')), ProxyHeader::State::Refused, "", "family 31h"},
      {"v2 of an unknown family", Version2(0x21, 0x41, Ipv4Block), ProxyHeader::State::Refused, "", "family 41h"},
      {"v2 too short for its addresses", Version2(0x21, 0x21, Ipv4Block), ProxyHeader::State::Refused, "", "too short"},
      {"v2 with a field past its end", Version2(0x21, 0x11, Ipv4Block + Bytes({0x01, 0, 9}) + "h2"),
       ProxyHeader::State::Refused, "", "malformed field"},
      {"v2 longer than taken", Version2(0x21, 0x11, Ipv4Block + Bytes({0xE0, 0x10, 0}) + std::string(4096, 'x')),
       ProxyHeader::State::Refused, "", "more than 4096"},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProxyHeader header = ReadProxyHeader(c.bytes);
    EXPECT_EQ(int(header.state), int(c.state)) << header.error;
    if (c.state == ProxyHeader::State::Done) {
      EXPECT_EQ(header.length, c.bytes.size());
      EXPECT_EQ(header.caller, c.caller);
    }
    if (c.state == ProxyHeader::State::Refused) {
      EXPECT_NE(header.error.find(c.error), std::string::npos) << header.error;
    }
  }
}

// Read as the service reads it, never a byte past the header: what the balancer sends after it is
// the caller's, and stays in the socket for the call.
TEST(ProxyHeader, ReadByteWiseNeverPastItsEnd) {
  const std::string callersBytes = "\xff\xfb\x18hello";
  for (const std::string& header : {std::string("PROXY TCP4 203.0.113.7 10.0.0.1 40000 23\r\n"),
                                    std::string("PROXY UNKNOWN\r\n"), Version2(0x21, 0x11, Ipv4Block),
                                    Version2(0x20, 0x00, "")}) {
    std::string stream = header + callersBytes, received;
    ProxyHeader read;
    while (read.state == ProxyHeader::State::NeedMore) {
      size_t wanted = ProxyHeaderBytesWanted(received);
      ASSERT_GE(wanted, 1u);
      ASSERT_LE(received.size() + wanted, header.size()) << "it would read the caller's bytes";
      received += stream.substr(received.size(), wanted);
      read = ReadProxyHeader(received);
    }
    EXPECT_EQ(int(read.state), int(ProxyHeader::State::Done));
    EXPECT_EQ(received, header);
  }
}

}  // namespace
