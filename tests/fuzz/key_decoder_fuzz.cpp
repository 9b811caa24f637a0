// Any bytes from the terminal, split anywhere, at any pace. The first four bytes seed how the rest is
// cut into pieces and how much time passes between them. What is checked:
// - the bytes in one piece and the same bytes in pieces with no time between give the same inputs;
// - every key is a word a PC's BIOS can store, and no more inputs come out than bytes went in;
// - once the timeout has passed since the last bytes, nothing is left waiting;
// - a whole string (OSC, DCS, SOS, PM or APC, its body made of the bytes, whatever their length, with
//   what would end it early left out) in front of the rest changes nothing: the same inputs come out
//   as from the rest alone, in one piece and in pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal_protocol/key_decoder.h"

namespace {

const uint64_t TimeoutUs = KeyDecoder::DefaultEscTimeoutUs;

// The pieces' lengths and gaps, repeatable from the seed.
struct Cutter {
  uint32_t state;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  size_t PieceLength() { return 1 + Next() % 9; }
  // Mostly short gaps, sometimes one past the timeout.
  uint64_t GapUs() {
    uint32_t r = Next();
    return r % 4 == 0 ? TimeoutUs + r % 1000 : r % (TimeoutUs / 2);
  }
};

void Fail(const char* what) {
  std::fprintf(stderr, "key decoder: %s\n", what);
  std::abort();
}

bool Same(const TerminalInput& a, const TerminalInput& b) {
  return a.kind == b.kind && a.key.biosCode == b.key.biosCode && a.key.ctrlBreak == b.key.ctrlBreak &&
         a.mode == b.mode && a.modeState == b.modeState;
}

// A word the BIOS stores: Ctrl-Break alone has no code; every other key has a scan code a keyboard
// has (01h-A6h), or scan code 0 with a character beyond ASCII as Alt with the keypad enters it.
void CheckPlausible(const std::vector<TerminalInput>& inputs, size_t bytes) {
  if (inputs.size() > bytes) Fail("more inputs than bytes");
  for (const TerminalInput& input : inputs) {
    if (input.kind != TerminalInput::Kind::Key) {
      if (input.mode < 0 || input.modeState < 0) Fail("a negative report");
      continue;
    }
    uint16_t code = input.key.biosCode;
    uint8_t scan = code >> 8, character = code & 0xFF;
    if (input.key.ctrlBreak) {
      if (code != 0) Fail("Ctrl-Break with a code");
    } else if (code == 0) {
      Fail("a zero key");
    } else if (scan == 0 ? character < 0x80 : scan > 0xA6) {
      Fail("a key no PC keyboard has");
    }
  }
}

std::vector<TerminalInput> InOnePiece(std::string_view bytes) {
  KeyDecoder decoder(TimeoutUs);
  std::vector<TerminalInput> out;
  decoder.Feed(bytes, 0, out);
  decoder.Settle(TimeoutUs, out);
  if (decoder.Waiting()) Fail("waiting after the timeout");
  return out;
}

// Pieces with no time between them; a Settle just short of the timeout between pieces settles nothing.
std::vector<TerminalInput> InPiecesAtOnce(std::string_view bytes, Cutter cutter) {
  KeyDecoder decoder(TimeoutUs);
  std::vector<TerminalInput> out;
  for (size_t at = 0; at < bytes.size();) {
    size_t length = cutter.PieceLength();
    decoder.Feed(bytes.substr(at, length), 0, out);
    decoder.Settle(TimeoutUs - 1, out);
    at += length;
  }
  decoder.Settle(TimeoutUs, out);
  if (decoder.Waiting()) Fail("waiting after the timeout");
  return out;
}

// Pieces with time between them, settled now and then as the front end does.
void InPiecesOverTime(std::string_view bytes, Cutter cutter) {
  KeyDecoder decoder(TimeoutUs);
  std::vector<TerminalInput> out;
  uint64_t nowUs = 0;
  for (size_t at = 0; at < bytes.size();) {
    size_t length = cutter.PieceLength();
    decoder.Feed(bytes.substr(at, length), nowUs, out);
    at += length;
    uint64_t gapUs = cutter.GapUs();
    decoder.Settle(nowUs + gapUs, out);
    if (gapUs >= TimeoutUs && decoder.Waiting()) Fail("waiting a timeout after the last bytes");
    nowUs += gapUs;
  }
  decoder.Settle(nowUs + 1000 * TimeoutUs, out);
  if (decoder.Waiting()) Fail("waiting long after the last bytes");
  CheckPlausible(out, bytes.size());
}

void ExpectSame(const std::vector<TerminalInput>& got, const std::vector<TerminalInput>& want, const char* what) {
  if (got.size() != want.size()) Fail(what);
  for (size_t i = 0; i < want.size(); ++i)
    if (!Same(got[i], want[i])) Fail(what);
}

// One of the strings, its body the first bytes with those that would end it (ESC, CAN, SUB,
// Ctrl-C, and BEL in an OSC) left out, and its end; the rest of the bytes follow it.
std::string StringInFront(std::string_view bytes, Cutter& cutter, size_t& bodyLength) {
  static const char Introducers[] = {']', 'P', 'X', '^', '_'};
  char introducer = Introducers[cutter.Next() % sizeof Introducers];
  bool osc = introducer == ']';
  bodyLength = cutter.Next() % (bytes.size() + 1);
  std::string text = {'\x1b', introducer};
  // An APC that begins with G is kitty's graphics answer, which the decoder reports: not one of these.
  if (introducer == '_') text += 'x';
  for (char byte : bytes.substr(0, bodyLength))
    if (byte != '\x1b' && byte != '\x18' && byte != '\x1a' && byte != '\x03' && !(osc && byte == '\x07')) text += byte;
  text += osc && cutter.Next() % 2 ? "\x07" : "\x1b\\";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  Cutter cutter{uint32_t(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24) | 1};
  std::string_view bytes(reinterpret_cast<const char*>(data + 4), size - 4);

  std::vector<TerminalInput> whole = InOnePiece(bytes);
  CheckPlausible(whole, bytes.size());
  std::vector<TerminalInput> pieces = InPiecesAtOnce(bytes, cutter);
  if (pieces.size() != whole.size()) Fail("pieces give a different number of inputs than one piece");
  for (size_t i = 0; i < whole.size(); ++i)
    if (!Same(whole[i], pieces[i])) Fail("pieces give different inputs than one piece");
  InPiecesOverTime(bytes, cutter);

  size_t bodyLength = 0;
  std::string withString = StringInFront(bytes, cutter, bodyLength);
  std::string_view rest = bytes.substr(bodyLength);
  withString += rest;
  std::vector<TerminalInput> restAlone = InOnePiece(rest);
  ExpectSame(InOnePiece(withString), restAlone, "a string in front changes what follows");
  ExpectSame(InPiecesAtOnce(withString, cutter), restAlone, "a string in front, in pieces, changes what follows");
  return 0;
}
