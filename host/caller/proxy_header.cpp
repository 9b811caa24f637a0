#include "host/caller/proxy_header.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const size_t MaxVersion1Bytes = 107;
const char Version1Start[] = "PROXY ";
const char Version2Signature[] = "\r\n\r\n\0\r\nQUIT\n";
const size_t SignatureBytes = 12, Version2FixedBytes = 16;

ProxyHeader Refused(const std::string& why) {
  ProxyHeader header;
  header.state = ProxyHeader::State::Refused;
  header.error = why;
  return header;
}

ProxyHeader Done(size_t length) {
  ProxyHeader header;
  header.state = ProxyHeader::State::Done;
  header.length = length;
  return header;
}

// Done, naming the caller at address:port.
ProxyHeader DoneFrom(size_t length, int family, const void* address, unsigned port) {
  ProxyHeader header = Done(length);
  char text[INET6_ADDRSTRLEN] = "?";
  inet_ntop(family, address, text, sizeof text);
  // Built a piece at a time: g++ 12 warns falsely of "[" + std::string (its bug 105329).
  if (family == AF_INET6) header.caller += '[';
  header.caller += text;
  if (family == AF_INET6) header.caller += ']';
  header.caller += ':';
  header.caller += std::to_string(port);
  if (family == AF_INET) {
    auto& ipv4 = reinterpret_cast<sockaddr_in&>(header.address);
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(uint16_t(port));
    std::memcpy(&ipv4.sin_addr, address, 4);
  } else {
    auto& ipv6 = reinterpret_cast<sockaddr_in6&>(header.address);
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = htons(uint16_t(port));
    std::memcpy(&ipv6.sin6_addr, address, 16);
  }
  return header;
}

// Whether bytes could still become the start of what expected begins with.
bool CouldStart(std::string_view bytes, std::string_view expected) {
  size_t n = std::min(bytes.size(), expected.size());
  return bytes.substr(0, n) == expected.substr(0, n);
}

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start <= line.size()) {
    size_t space = line.find(' ', start);
    if (space == std::string_view::npos) space = line.size();
    words.emplace_back(line.substr(start, space - start));
    start = space + 1;
  }
  return words;
}

// A port as version 1 writes it: 0 to 65535 in decimal, no leading zero.
bool Version1Port(const std::string& text, unsigned& port) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  if (text.size() > 1 && text[0] == '0') return false;
  port = unsigned(std::stoul(text));
  return port <= 65535;
}

ProxyHeader ReadVersion1(std::string_view bytes) {
  size_t end = bytes.find("\r\n");
  if (end == std::string_view::npos) {
    if (bytes.size() >= MaxVersion1Bytes) return Refused("a PROXY v1 line longer than 107 bytes");
    if (bytes.find('\n') != std::string_view::npos) return Refused("a PROXY v1 line that does not end in CR LF");
    return ProxyHeader{};
  }
  if (end + 2 > MaxVersion1Bytes) return Refused("a PROXY v1 line longer than 107 bytes");
  std::vector<std::string> words = Words(bytes.substr(0, end));
  if (words.size() >= 2 && words[1] == "UNKNOWN") return Done(end + 2);
  if (words.size() != 6 || (words[1] != "TCP4" && words[1] != "TCP6"))
    return Refused("a malformed PROXY v1 line");
  int family = words[1] == "TCP4" ? AF_INET : AF_INET6;
  unsigned char source[16], destination[16];
  unsigned sourcePort, destinationPort;
  if (inet_pton(family, words[2].c_str(), source) != 1 || inet_pton(family, words[3].c_str(), destination) != 1 ||
      !Version1Port(words[4], sourcePort) || !Version1Port(words[5], destinationPort))
    return Refused("a malformed PROXY v1 line");
  return DoneFrom(end + 2, family, source, sourcePort);
}

// The type-length-value fields after the addresses: each must fit in what is left.
bool FieldsFit(const unsigned char* fields, size_t size) {
  while (size > 0) {
    if (size < 3) return false;
    size_t length = size_t(fields[1]) << 8 | fields[2];
    if (3 + length > size) return false;
    fields += 3 + length;
    size -= 3 + length;
  }
  return true;
}

ProxyHeader ReadVersion2(std::string_view bytes) {
  if (bytes.size() < Version2FixedBytes) return ProxyHeader{};
  const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
  unsigned version = header[12] >> 4, command = header[12] & 0x0F;
  unsigned family = header[13] >> 4, transport = header[13] & 0x0F;
  size_t length = size_t(header[14]) << 8 | header[15];
  if (version != 2) return Refused("a PROXY v2 header of version " + std::to_string(version));
  if (command > 1) return Refused("a PROXY v2 header with the unknown command " + std::to_string(command));
  if (Version2FixedBytes + length > MaxProxyHeaderBytes)
    return Refused("a PROXY v2 header of " + std::to_string(Version2FixedBytes + length) + " bytes, more than " +
                   std::to_string(MaxProxyHeaderBytes));
  if (bytes.size() < Version2FixedBytes + length) return ProxyHeader{};
  const unsigned char* block = header + Version2FixedBytes;
  size_t total = Version2FixedBytes + length;
  if (command == 0) return Done(total);  // LOCAL: the balancer itself, its addresses not the caller's
  if (header[13] == 0x00) return Done(total);  // UNSPEC: the connection's own endpoints
  size_t addresses;
  int addressFamily;
  if (family == 1 && transport == 1) addresses = 12, addressFamily = AF_INET;
  else if (family == 2 && transport == 1) addresses = 36, addressFamily = AF_INET6;
  else {
    char code[8];
    std::snprintf(code, sizeof code, "%02Xh", header[13]);
    return Refused(std::string("a PROXY v2 header of the family ") + code + ", which is no TCP over IPv4 or IPv6");
  }
  if (length < addresses) return Refused("a PROXY v2 header too short for its addresses");
  if (!FieldsFit(block + addresses, length - addresses)) return Refused("a PROXY v2 header with a malformed field");
  size_t addressBytes = addressFamily == AF_INET ? 4 : 16;
  unsigned sourcePort = unsigned(block[2 * addressBytes]) << 8 | block[2 * addressBytes + 1];
  return DoneFrom(total, addressFamily, block, sourcePort);
}

}  // namespace

ProxyHeader ReadProxyHeader(std::string_view bytes) {
  std::string_view signature(Version2Signature, SignatureBytes);
  if (bytes.size() >= SignatureBytes && bytes.substr(0, SignatureBytes) == signature) return ReadVersion2(bytes);
  if (bytes.size() >= 6 && bytes.substr(0, 6) == Version1Start) return ReadVersion1(bytes);
  if (CouldStart(bytes, signature) || CouldStart(bytes, Version1Start)) return ProxyHeader{};
  return Refused("no PROXY header");
}

size_t ProxyHeaderBytesWanted(std::string_view bytes) {
  std::string_view signature(Version2Signature, SignatureBytes);
  if (bytes.empty() || !CouldStart(bytes, signature)) return 1;  // version 1, or not yet known
  if (bytes.size() < Version2FixedBytes) return Version2FixedBytes - bytes.size();
  const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t total = Version2FixedBytes + (size_t(header[14]) << 8 | header[15]);
  total = std::min(total, MaxProxyHeaderBytes);
  return total > bytes.size() ? total - bytes.size() : 1;
}
