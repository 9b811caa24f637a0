// Bytes from the terminal to BIOS key words: what each key of a PC keyboard sends in the common
// terminals, the Esc timeout, sequences split across reads, answers to queries, and noise.
#include "host/terminal_protocol/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const uint16_t CtrlBreak = 0xFFFF;  // stands for Ctrl-Break in the expected lists

std::vector<uint16_t> Codes(const std::vector<TerminalInput>& inputs) {
  std::vector<uint16_t> codes;
  for (const TerminalInput& input : inputs)
    if (input.kind == TerminalInput::Kind::Key) codes.push_back(input.key.ctrlBreak ? CtrlBreak : input.key.biosCode);
  return codes;
}

std::string Hex(const std::vector<uint16_t>& codes) {
  std::string text;
  for (uint16_t code : codes) {
    char word[8];
    std::snprintf(word, sizeof word, "%04X ", code);
    text += word;
  }
  return text;
}

// Everything at once, then the timeout passed.
std::vector<uint16_t> Decode(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<TerminalInput> inputs;
  decoder.Feed(bytes, 1000, inputs);
  decoder.Settle(1000 + KeyDecoder::DefaultEscTimeoutUs, inputs);
  return Codes(inputs);
}

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<uint16_t> codes;
};

TEST(KeyDecoder, KeysOfAPcKeyboardAsTerminalsSendThem) {
  const KeyCase cases[] = {
      {"letters and digits", "aZ5", {0x1E61, 0x2C5A, 0x0635}},
      {"punctuation and space", " ~`|", {0x3920, 0x297E, 0x2960, 0x2B7C}},
      {"i is the info key", "iI", {0x1769, 0x1749}},
      {"Enter as carriage return", "\r", {0x1C0D}},
      {"Ctrl-Enter as line feed", "\n", {0x1C0A}},
      {"Backspace as DEL and as BS", "\x7f\x08", {0x0E08, 0x0E08}},
      {"Tab and Shift-Tab", "\t\x1b[Z", {0x0F09, 0x0F00}},
      {"Esc alone", "\x1b", {0x011B}},
      {"Ctrl-C is Ctrl-Break", "\x03", {CtrlBreak}},
      {"Ctrl with letters", "\x01\x1a\x13", {0x1E01, 0x2C1A, 0x1F13}},
      {"arrows, normal mode", "\x1b[A\x1b[B\x1b[C\x1b[D", {0x4800, 0x5000, 0x4D00, 0x4B00}},
      {"arrows, application mode", "\x1bOA\x1bOB\x1bOC\x1bOD", {0x4800, 0x5000, 0x4D00, 0x4B00}},
      {"Home and End, three spellings", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {0x4700, 0x4F00, 0x4700, 0x4F00, 0x4700, 0x4F00, 0x4700, 0x4F00}},
      {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x5200, 0x5300, 0x4900, 0x5100}},
      {"F1-F4 as xterm sends them", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
      {"F1-F5 as rxvt sends them", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
      {"F1-F5 on the Linux console", "\x1b[[A\x1b[[E", {0x3B00, 0x3F00}},
      {"F6-F12", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {0x4000, 0x4100, 0x4200, 0x4300, 0x4400, 0x8500, 0x8600}},
      {"Alt with letters, either case", "\x1b" "a\x1b" "Z\x1bx", {0x1E00, 0x2C00, 0x2D00}},
      {"Alt with the top row", "\x1b" "1\x1b" "0\x1b-\x1b=", {0x7800, 0x8100, 0x8200, 0x8300}},
      {"Alt with F-keys", "\x1b[1;3P\x1b[1;3S\x1b[15;3~\x1b[21;3~\x1b[23;3~\x1b[24;3~",
       {0x6800, 0x6B00, 0x6C00, 0x7100, 0x8B00, 0x8C00}},
      {"Shift and Ctrl with F-keys", "\x1b[1;2P\x1b[24;2~\x1b[1;5P\x1b[24;5~", {0x5400, 0x8800, 0x5E00, 0x8A00}},
      {"Alt-F2 opens the info screen's code, 69h", "\x1b[1;3Q", {0x6900}},
      {"Ctrl and Alt with arrows", "\x1b[1;5D\x1b[1;5C\x1b[1;3A\x1b[1;3B", {0x7300, 0x7400, 0x9800, 0xA000}},
      {"Shift with arrows is the arrow", "\x1b[1;2A", {0x4800}},
      {"Ctrl with the editing keys", "\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~", {0x7700, 0x7500, 0x8400, 0x7600}},
      {"keypad Enter in application mode", "\x1bOM", {0x1C0D}},
      {"code page 437 letters typed as UTF-8", "\xc3\xa9\xc3\x87\xc2\xa3", {0x0082, 0x0080, 0x009C}},
      {"characters outside the code page are dropped", "\xe2\x82\xac" "a", {0x1E61}},
      {"unknown sequences are dropped", "\x1b[99~\x1b[1;9;9X\x1b[?1;2R\x1b[<0;3;4M\x1b[200~x", {0x2D78}},
      {"Ctrl and Alt together name no key", "\x1b[1;7A", {}},
      {"a sequence broken by a control byte", "\x1b[1\x0d", {0x1C0D}},
      {"an unfinished sequence is dropped at the timeout", "\x1b[1;", {}},
      {"stray UTF-8 continuation bytes", "\x80\xbf" "a", {0x1E61}},
      {"Esc then Esc", "\x1b\x1b", {0x011B, 0x011B}},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(Hex(Decode(c.bytes)), Hex(c.codes)) << c.name;
}

TEST(KeyDecoder, EscWaitsForTheTimeoutAndSequencesMayArriveInPieces) {
  KeyDecoder decoder(50000);
  std::vector<TerminalInput> inputs;
  decoder.Feed("\x1b", 0, inputs);
  decoder.Settle(49999, inputs);
  EXPECT_TRUE(inputs.empty()) << "an Esc could still be the start of a sequence";
  decoder.Feed("[", 20000, inputs);
  decoder.Feed("1;3", 30000, inputs);
  decoder.Settle(49999, inputs);
  EXPECT_TRUE(inputs.empty());
  decoder.Feed("B", 45000, inputs);
  EXPECT_EQ(Hex(Codes(inputs)), Hex({0xA000}));

  inputs.clear();
  decoder.Feed("\x1b", 100000, inputs);
  decoder.Settle(150000, inputs);
  EXPECT_EQ(Hex(Codes(inputs)), Hex({0x011B})) << "Esc alone, once the timeout has passed";
  EXPECT_FALSE(decoder.Waiting());

  // The timeout counts from the first byte of what is unfinished, not from the last read.
  inputs.clear();
  decoder.Feed("\x1b[", 200000, inputs);
  decoder.Feed("1", 240000, inputs);
  decoder.Settle(249999, inputs);
  EXPECT_TRUE(decoder.Waiting());
  decoder.Settle(250000, inputs);
  EXPECT_FALSE(decoder.Waiting());
  EXPECT_EQ(Hex(Codes(inputs)), Hex({})) << "an unfinished sequence is no key";

  // A key after a finished one starts its own wait.
  inputs.clear();
  decoder.Feed("a", 300000, inputs);
  decoder.Feed("\x1b", 340000, inputs);
  decoder.Settle(360000, inputs);
  EXPECT_EQ(Hex(Codes(inputs)), Hex({0x1E61}));
  decoder.Settle(390000, inputs);
  EXPECT_EQ(Hex(Codes(inputs)), Hex({0x1E61, 0x011B}));
}

const uint16_t Up = 0x4800, Esc = 0x011B, Q = 0x1071;

// The same bytes in one piece and byte by byte: where the terminal's writes were split must not
// change what they are.
void ExpectInOnePieceAndByteByByte(const KeyCase& c) {
  EXPECT_EQ(Hex(Decode(c.bytes)), Hex(c.codes)) << c.name;
  KeyDecoder decoder;
  std::vector<TerminalInput> inputs;
  for (char byte : c.bytes) {
    decoder.Feed(std::string(1, byte), 1000, inputs);
    decoder.Settle(1000 + KeyDecoder::DefaultEscTimeoutUs - 1, inputs);
  }
  decoder.Settle(1000 + KeyDecoder::DefaultEscTimeoutUs, inputs);
  EXPECT_EQ(Hex(Codes(inputs)), Hex(c.codes)) << c.name << ", byte by byte";
  EXPECT_FALSE(decoder.Waiting()) << c.name;
}

TEST(KeyDecoder, OverlongSequencesAreTheSameNoiseInOnePieceOrByteByByte) {
  const KeyCase cases[] = {
      {"ESC O with six digits", "\x1bO123456Aq", {0x1E41, Q}},
      {"ESC O with five digits is still a sequence", "\x1bO12345Aq", {Q}},
      {"ESC [ with 62 parameter bytes, up to its final byte", "\x1b[" + std::string(62, '1') + "~q", {Q}},
      {"ESC [ with 61 parameter bytes is still a sequence", "\x1b[" + std::string(61, '1') + "~q", {Q}},
  };
  for (const KeyCase& c : cases) ExpectInOnePieceAndByteByByte(c);
}

std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// What terminals send unasked (colour and title reports, clipboard contents) and what a paste of
// escape sequences holds: none of it is a key, however long.
TEST(KeyDecoder, StringsAndLongSequencesAreNeverKeys) {
  const KeyCase cases[] = {
      {"OSC ended by BEL", "\x1b]0;a title\x07q", {Q}},
      {"OSC ended by ST", "\x1b]11;rgb:0000/0000/0000\x1b\\q", {Q}},
      {"OSC of 100000 bytes", "\x1b]52;c;" + std::string(100000, 'A') + "\x07q", {Q}},
      {"DCS: BEL is part of it, ST ends it", "\x1bP1$r0m\x07" "abc\x1b\\q", {Q}},
      {"DCS of 100000 bytes", "\x1bP" + std::string(100000, 'x') + "\x1b\\q", {Q}},
      {"SOS, PM and APC", "\x1bXsos\x1b\\\x1b^pm\x07\x1b\\\x1b_apc\x1b\\q", {Q}},
      {"control bytes inside a string", "\x1b]0;\r\n\t\x7f\xc3\xa9\x07q", {Q}},
      {"a CSI of 10000 parameters", "\x1b[" + Repeated("1;", 5000) + "Mq", {Q}},
      {"a CSI with parameters after its intermediates", "\x1b[1$2~q", {Q}},
      {"an ESC in a string that is not ST ends it and starts a sequence", "\x1b]0;ab\x1b[Aq", {Up, Q}},
      {"an ESC at the end of a string, alone: the Esc key", "\x1bPq\x1b", {Esc}},
      {"CAN cancels an OSC", "\x1b]0;ab\x18q", {Q}},
      {"SUB cancels a DCS", "\x1bP1\x1aq", {Q}},
      {"CAN cancels a CSI", "\x1b[1;\x18q", {Q}},
      {"SUB cancels a long CSI", "\x1b[" + std::string(70, '1') + "\x1aq", {Q}},
      {"CAN cancels an escape", "\x1b\x18q", {Q}},
      {"a long CSI broken by a control byte", "\x1b[" + std::string(70, '1') + "\r", {0x1C0D}},
      {"Ctrl-C in a string is the break and ends it", "\x1b]0;ab\x03q", {CtrlBreak, Q}},
      {"a string that never ends takes what follows", "\x1b]0;abc", {}},
      {"ESC P alone is Alt-P, ESC X alone Alt-X", "\x1bP", {0x1900}},
      {"ESC X alone", "\x1bX", {0x2D00}},
      {"ESC ] alone names no key", "\x1b]", {}},
  };
  for (const KeyCase& c : cases) ExpectInOnePieceAndByteByByte(c);
}

TEST(KeyDecoder, AStringMayArriveSlowly) {
  // No timeout ends a string: its pieces may come far apart, as a paste over a slow line does.
  KeyDecoder decoder;
  std::vector<TerminalInput> inputs;
  uint64_t nowUs = 0;
  for (const char* piece : {"\x1b]0;", "a title", " of", " pieces", "\x07", "q"}) {
    decoder.Feed(piece, nowUs, inputs);
    nowUs += 10 * KeyDecoder::DefaultEscTimeoutUs;
    decoder.Settle(nowUs, inputs);
  }
  EXPECT_EQ(Hex(Codes(inputs)), Hex({Q}));
}

TEST(KeyDecoder, AnswersToQueriesAreReportsNotKeys) {
  KeyDecoder decoder;
  std::vector<TerminalInput> inputs;
  decoder.Feed("\x1b[?2026;2$y\x1b[?62;22cq", 0, inputs);
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[0].kind, TerminalInput::Kind::ModeReport);
  EXPECT_EQ(inputs[0].mode, 2026);
  EXPECT_EQ(inputs[0].modeState, 2);
  EXPECT_EQ(inputs[1].kind, TerminalInput::Kind::DeviceAttributes);
  EXPECT_EQ(inputs[2].kind, TerminalInput::Kind::Key);
  EXPECT_EQ(inputs[2].key.biosCode, 0x1071);
}

// As SyncTERM sends them (measured with xdotool in its window), and a plain telnet client in xterm.
TEST(KeyDecoder, KeysOfBulletinBoardTerminalsByTheirForms) {
  struct FormsCase {
    const char* name;
    KeyForms forms;
    std::string bytes;
    std::vector<uint16_t> codes;
  };
  const KeyForms Cterm{.cp437Bytes = true, .delIsDelete = true}, Xterm{};
  const FormsCase cases[] = {
      {"End, PgUp, PgDn, Ins as CTerm sends them", Cterm, "\x1b[K\x1b[V\x1b[U\x1b[@", {0x4F00, 0x4900, 0x5100, 0x5200}},
      {"the same from any terminal", Xterm, "\x1b[K\x1b[V\x1b[U\x1b[@", {0x4F00, 0x4900, 0x5100, 0x5200}},
      {"CTerm's Home and arrows", Cterm, "\x1b[H\x1b[A\x1b[D", {0x4700, 0x4800, 0x4B00}},
      {"CTerm's F1-F5 and F12", Cterm, "\x1b[11~\x1b[15~\x1b[24~", {0x3B00, 0x3F00, 0x8600}},
      {"CTerm's Backspace and Delete", Cterm, "\x08\x7f", {0x0E08, 0x5300}},
      {"xterm's Backspace as DEL", Xterm, "\x7f", {0x0E08}},
      {"code page 437 bytes typed", Cterm, "\x82\x84\xe1", {0x0082, 0x0084, 0x00E1}},
      {"the same bytes are no UTF-8", Xterm, "\x82\x84", {}},
      {"UTF-8 typed", Xterm, "\xc3\xa9", {0x0082}},
      {"Ctrl-C is the break", Cterm, "\x03", {CtrlBreak}},
      {"a sequence with a parameter is no BBS key", Cterm, "\x1b[2K\x1b[1V", {}},
  };
  for (const FormsCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    decoder.UseForms(c.forms);
    std::vector<TerminalInput> inputs;
    decoder.Feed(c.bytes, 1000, inputs);
    decoder.Settle(1000 + KeyDecoder::DefaultEscTimeoutUs, inputs);
    EXPECT_EQ(Hex(Codes(inputs)), Hex(c.codes));
  }
}

TEST(KeyDecoder, CtermsDeviceAttributesAreToldFromOthers) {
  KeyDecoder decoder;
  std::vector<TerminalInput> inputs;
  decoder.Feed("\x1b[=67;84;101;114;109;1;332c\x1b[?1;2c\x1b[=1;2cq", 0, inputs);
  ASSERT_EQ(inputs.size(), 3u);  // the last answer names nothing known: dropped
  EXPECT_EQ(inputs[0].kind, TerminalInput::Kind::DeviceAttributes);
  EXPECT_TRUE(inputs[0].cterm);
  EXPECT_EQ(inputs[1].kind, TerminalInput::Kind::DeviceAttributes);
  EXPECT_FALSE(inputs[1].cterm);
  EXPECT_EQ(inputs[2].key.biosCode, 0x1071);
}

TEST(KeyDecoder, NoiseNeverBecomesMoreKeysThanItHasPrintableBytes) {
  // A long run of random bytes: every key produced is one a keyboard can make, and nothing is left
  // waiting once the timeout has passed.
  uint32_t seed = 12345;
  std::string bytes;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245 + 12345;
    bytes.push_back(char(seed >> 16));
  }
  KeyDecoder decoder;
  std::vector<TerminalInput> inputs;
  for (size_t at = 0; at < bytes.size(); at += 7) decoder.Feed(std::string_view(bytes).substr(at, 7), at, inputs);
  decoder.Settle(bytes.size() + KeyDecoder::DefaultEscTimeoutUs, inputs);
  EXPECT_FALSE(decoder.Waiting());
  EXPECT_LE(inputs.size(), bytes.size());
  for (const TerminalInput& input : inputs) {
    if (input.kind != TerminalInput::Kind::Key || input.key.ctrlBreak) continue;
    uint8_t scan = input.key.biosCode >> 8, character = input.key.biosCode & 0xFF;
    EXPECT_TRUE(scan != 0 || character >= 0x80) << std::hex << input.key.biosCode;
  }
}

}  // namespace
