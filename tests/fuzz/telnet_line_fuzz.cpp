// The telnet line's decoding under libFuzzer: the caller's bytes in through a TelnetLine over a
// socketpair, in pieces. Two kinds of input, by the first byte's lowest bit:
// - as they are (noise): the typing is never longer than the input, the terminal's facts stay in
//   their bounds, and the line holds no more memory at the end than a fixed amount whatever came;
// - as a script of telnet pieces (data, negotiations, commands, subnegotiations of any option and
//   length), serialized here: exactly the data comes out as typing, so no IAC sequence reaches it.
#include <sanitizer/allocator_interface.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "drained_socket.h"
#include "host/caller/telnet_line.h"

namespace {

const uint8_t Iac = 255, Sb = 250, Se = 240;
// What the line may still hold after any input (libtelnet's state, the queue's buffer, the guard).
const size_t HeldAtMost = 64 * 1024;

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "telnet_line_fuzz: %s\n", what);
    std::abort();
  }
}

struct Script {
  std::string bytes;  // what the caller sends
  std::string data;   // what of it is typing
};

void AppendEscaped(std::string& out, uint8_t byte) {
  out += char(byte);
  if (byte == Iac) out += char(Iac);
}

// Each piece of the script takes a few bytes of the input; the pieces are serialized as a caller
// would send them.
Script ReadScript(const uint8_t* input, size_t size) {
  Script script;
  auto next = [&](size_t& at) -> uint8_t { return at < size ? input[at++] : 0; };
  for (size_t at = 0; at < size;) {
    uint8_t kind = next(at);
    switch (kind % 8) {
      case 0: case 1: case 2: case 3: {  // a data byte
        uint8_t byte = next(at);
        AppendEscaped(script.bytes, byte);
        script.data += char(byte);
        break;
      }
      case 4:  // WILL, WONT, DO or DONT
        script.bytes += char(Iac);
        script.bytes += char(251 + next(at) % 4);
        script.bytes += char(next(at));
        break;
      case 5:  // a command of its own, or a stray SE
        script.bytes += char(Iac);
        script.bytes += char(240 + next(at) % 10);
        break;
      default: {  // a subnegotiation of any option, up to 4 KB
        uint8_t option = kind % 8 == 7 ? (next(at) % 2 ? 24 : 31) : next(at);
        size_t length = size_t(next(at)) * (kind & 0x80 ? 16 : 1);
        script.bytes += char(Iac);
        script.bytes += char(Sb);
        script.bytes += char(option);
        for (size_t i = 0; i < length; i++) AppendEscaped(script.bytes, next(at));
        script.bytes += char(Iac);
        script.bytes += char(Se);
        break;
      }
    }
  }
  return script;
}

// CR NUL and CR LF as CR, as the line gives typing.
std::string AsTyped(const std::string& data) {
  std::string typed;
  bool afterCr = false;
  for (char byte : data) {
    if (!(afterCr && (byte == '\0' || byte == '\n'))) typed += byte;
    afterCr = byte == '\r';
  }
  return typed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size == 0) return 0;
  bool scripted = input[0] & 1;
  size_t pieceSize = 1 + (input[0] >> 1) % 97;
  Script script;
  if (scripted) script = ReadScript(input + 1, size - 1);
  else script.bytes.assign(reinterpret_cast<const char*>(input + 1), size - 1);

  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  {
    size_t heldBefore = __sanitizer_get_current_allocated_bytes();
    TelnetLine line(fds[0], TelnetLine::Negotiation::Offer);
    std::string typed;
    size_t typedSize = 0;
    for (size_t at = 0; at < script.bytes.size(); at += pieceSize) {
      std::string piece = script.bytes.substr(at, pieceSize);
      if (write(fds[1], piece.data(), piece.size()) != ssize_t(piece.size())) break;
      std::string more = line.ReadTyped();
      typedSize += more.size();
      if (scripted) typed += more;
      Drain(fds[1]);
    }
    Check(typedSize <= script.bytes.size(), "more typing than input");
    CallerLine::Terminal facts = line.TerminalFacts();
    Check(facts.type.size() <= TelnetLine::MaxTerminalType, "terminal type past its bound");
    Check(facts.columns >= 0 && facts.columns <= TelnetLine::MaxColumns, "columns out of bounds");
    Check(facts.rows >= 0 && facts.rows <= TelnetLine::MaxRows, "rows out of bounds");
    Check(!line.HungUp(), "a line that was read hung up");
    if (scripted) Check(typed == AsTyped(script.data), "the typing is not exactly the data sent");
    else Check(__sanitizer_get_current_allocated_bytes() <= heldBefore + HeldAtMost, "the line holds memory that grows");
  }
  close(fds[0]);
  close(fds[1]);
  return 0;
}
