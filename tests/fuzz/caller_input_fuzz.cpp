// A caller's input path under libFuzzer, as the caller's screen takes it: the bytes in through a
// TelnetLine over a socketpair, in pieces, the typing through the key decoder in a bulletin board's
// terminal's forms (code page 437's bytes, DEL as Delete) or xterm's, by the first byte. Whatever
// comes: telnet's commands never become keys, no piece of typing makes more keys than it has bytes,
// every key is a BIOS key word or the break, and the line and the decoder hold no more memory at the
// end than a fixed amount.
#include <sanitizer/allocator_interface.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drained_socket.h"
#include "host/caller/telnet_line.h"
#include "host/terminal_protocol/key_decoder.h"

namespace {

const size_t HeldAtMost = 64 * 1024;

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "caller_input_fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size == 0) return 0;
  KeyForms forms{.cp437Bytes = (input[0] & 1) != 0, .delIsDelete = (input[0] & 2) != 0};
  size_t pieceSize = 1 + (input[0] >> 2) % 61;
  std::string bytes(reinterpret_cast<const char*>(input + 1), size - 1);
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  {
    size_t heldBefore = __sanitizer_get_current_allocated_bytes();
    TelnetLine line(fds[0], TelnetLine::Negotiation::Offer);
    KeyDecoder decoder;
    decoder.UseForms(forms);
    uint64_t nowUs = 0;
    size_t typedSize = 0, keys = 0;
    for (size_t at = 0; at < bytes.size(); at += pieceSize) {
      std::string piece = bytes.substr(at, pieceSize);
      if (write(fds[1], piece.data(), piece.size()) != ssize_t(piece.size())) break;
      std::string typed = line.ReadTyped();
      typedSize += typed.size();
      std::vector<TerminalInput> inputs;
      nowUs += 10000;
      decoder.Feed(typed, nowUs, inputs);
      decoder.Settle(nowUs, inputs);
      for (const TerminalInput& terminalInput : inputs) {
        if (terminalInput.kind != TerminalInput::Kind::Key) continue;
        ++keys;
        Check(terminalInput.key.ctrlBreak || terminalInput.key.biosCode != 0, "a key of no BIOS word");
      }
      Drain(fds[1]);
    }
    std::vector<TerminalInput> last;
    decoder.Settle(nowUs + 10 * KeyDecoder::DefaultEscTimeoutUs, last);
    keys += last.size();
    Check(typedSize <= bytes.size(), "more typing than input");
    Check(keys <= typedSize, "more keys than typed bytes");
    Check(!decoder.Waiting(), "the decoder holds bytes after its timeout");
    Check(__sanitizer_get_current_allocated_bytes() <= heldBefore + HeldAtMost, "the input path holds memory that grows");
  }
  close(fds[0]);
  close(fds[1]);
  return 0;
}
