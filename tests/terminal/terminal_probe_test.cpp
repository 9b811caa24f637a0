// What the terminal's answers make of the picture: the reports the key decoder takes out of them,
// and the protocol and text area the probe chooses from them.
#include "host/terminal/terminal_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal_protocol/key_decoder.h"

namespace {

std::vector<TerminalInput> Decoded(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<TerminalInput> inputs;
  for (char byte : bytes) decoder.Feed(std::string_view(&byte, 1), 0, inputs);  // byte by byte: the hardest split
  decoder.Settle(KeyDecoder::DefaultEscTimeoutUs, inputs);
  return inputs;
}

TEST(TerminalProbe, TheDecoderReportsTheAnswersWhole) {
  // xterm as a VT340 lists twelve attributes; kitty ends its list with ';'.
  std::vector<TerminalInput> inputs = Decoded(
      "\x1b[?63;1;2;3;4;6;9;15;16;22;28;29c\x1b[?62;c\x1b[4;756;999t\x1b[6;18;9t\x1b_Gi=5330509;OK\x1b\\q");
  ASSERT_EQ(inputs.size(), 6u);
  EXPECT_EQ(inputs[0].kind, TerminalInput::Kind::DeviceAttributes);
  EXPECT_EQ(inputs[0].attributes, (std::vector<int>{63, 1, 2, 3, 4, 6, 9, 15, 16, 22, 28, 29}));
  EXPECT_EQ(inputs[1].attributes, (std::vector<int>{62}));
  EXPECT_EQ(inputs[2].kind, TerminalInput::Kind::WindowReport);
  EXPECT_EQ(inputs[2].report, 4);
  EXPECT_EQ(inputs[2].width, 999);
  EXPECT_EQ(inputs[2].height, 756);
  EXPECT_EQ(inputs[3].report, 6);
  EXPECT_EQ(inputs[3].width, 9);
  EXPECT_EQ(inputs[3].height, 18);
  EXPECT_EQ(inputs[4].kind, TerminalInput::Kind::GraphicsAnswer);
  EXPECT_EQ(inputs[4].graphics, "i=5330509;OK");
  EXPECT_EQ(inputs[5].kind, TerminalInput::Kind::Key);

  // Other strings stay dropped; an APC that is not kitty's is no answer.
  for (const TerminalInput& input : Decoded("\x1b_other\x1b\\\x1bPGi=1;OK\x1b\\\x1b]Gi=1;OK\x07\x1b[8;25;80t"))
    ADD_FAILURE() << "kind " << int(input.kind);
}

// The answers the probe is given, in the order the terminal sends them, each at its time in µs.
struct Answer {
  std::string bytes;
  uint64_t atUs;
};

struct ProbeCase {
  const char* name;
  GraphicsChoice choice;
  bool multiplexer;
  std::vector<Answer> answers;
  PictureProtocol protocol;
  bool secondRound;  // whether the terminal is asked the second round
};

const std::string Ok = "\x1b_Gi=" + std::to_string(TerminalProbe::QueryImageId) + ";OK\x1b\\";
const std::string Sizes = "\x1b[4;756;999t\x1b[6;18;9t";

TEST(TerminalProbe, ThePictureIsWhatTheTerminalSaysItShows) {
  const uint64_t Late = TerminalProbe::AnswerTimeoutUs + 1000;
  const ProbeCase cases[] = {
      {"kitty", GraphicsChoice::Auto, false, {{"\x1b[?62;c", 20000}, {Ok + Sizes + "\x1b[?62;c", 30000}},
       PictureProtocol::Kitty, true},
      {"a VT340: sixel", GraphicsChoice::Auto, false,
       {{"\x1b[?63;1;2;3;4;6;9c", 20000}, {"\x1b[?63;1;2;3;4;6;9c", 30000}}, PictureProtocol::Sixel, true},
      {"kitty's protocol and sixel: kitty's", GraphicsChoice::Auto, false,
       {{"\x1b[?65;4;6c", 20000}, {Ok + "\x1b[?65;4;6c", 30000}}, PictureProtocol::Kitty, true},
      {"a VT132 (class 4) has no sixel", GraphicsChoice::Auto, false, {{"\x1b[?4;6c", 20000}, {"\x1b[?4;6c", 30000}},
       PictureProtocol::None, true},
      {"libvterm: a VT100", GraphicsChoice::Auto, false, {{"\x1b[?1;2c", 20000}, {"\x1b[?1;2c", 30000}},
       PictureProtocol::None, true},
      {"an OK for another image", GraphicsChoice::Auto, false,
       {{"\x1b[?62;c", 20000}, {"\x1b_Gi=1;OK\x1b\\\x1b[?62;c", 30000}}, PictureProtocol::None, true},
      {"an error for ours", GraphicsChoice::Auto, false,
       {{"\x1b[?62;c", 20000}, {"\x1b_Gi=" + std::to_string(TerminalProbe::QueryImageId) + ";ENOTSUPPORTED:no\x1b\\\x1b[?62;c", 30000}},
       PictureProtocol::None, true},
      {"an OK after the fence is not the terminal's", GraphicsChoice::Auto, false,
       {{"\x1b[?62;c", 20000}, {"\x1b[?62;c" + Ok, 30000}}, PictureProtocol::None, true},
      {"no answer at all", GraphicsChoice::Auto, false, {}, PictureProtocol::None, false},
      {"the first answer too late", GraphicsChoice::Auto, false, {{"\x1b[?62;c", Late}}, PictureProtocol::None, false},
      {"the second round too late", GraphicsChoice::Auto, false,
       {{"\x1b[?62;c", 20000}, {Ok + "\x1b[?62;c", 20000 + Late}}, PictureProtocol::None, true},
      {"inside tmux or screen", GraphicsChoice::Auto, true, {{"\x1b[?1;2c", 20000}}, PictureProtocol::None, false},
      {"text, asked for", GraphicsChoice::Text, false, {{"\x1b[?62;c", 20000}}, PictureProtocol::None, false},
      {"kitty, asked for", GraphicsChoice::Kitty, false, {}, PictureProtocol::Kitty, false},
      {"sixel, asked for, in tmux", GraphicsChoice::Sixel, true, {}, PictureProtocol::Sixel, false},
  };
  for (const ProbeCase& c : cases) {
    TerminalProbe probe(c.choice, true, c.multiplexer, 0);
    KeyDecoder decoder;
    bool asked = false;
    for (const Answer& answer : c.answers) {
      std::vector<TerminalInput> inputs;
      decoder.Feed(answer.bytes, answer.atUs, inputs);
      for (const TerminalInput& input : inputs) {
        std::string next = probe.Take(input, answer.atUs);
        if (next.empty()) continue;
        asked = true;
        EXPECT_EQ(next.rfind("\x1b_G", 0), 0u) << c.name << ": kitty's query first";
        EXPECT_EQ(next.substr(next.size() - 3), "\x1b[c") << c.name << ": fenced by the device attributes";
      }
    }
    EXPECT_EQ(probe.Protocol(), c.protocol) << c.name;
    EXPECT_EQ(asked, c.secondRound) << c.name;
    EXPECT_EQ(probe.SecondRoundOver(c.answers.empty() ? 0 : c.answers.back().atUs + Late), c.secondRound) << c.name;
  }
}

TEST(TerminalProbe, TheTextAreaFromTheCellSizeTheLastReportOrThePty) {
  TerminalProbe probe(GraphicsChoice::Auto, true, false, 0);
  EXPECT_FALSE(probe.Area(111, 42, 0, 0).Usable()) << "nothing known";
  EXPECT_EQ(probe.Area(111, 42, 999, 756), (TextArea{111, 42, 9, 18})) << "the pty's pixels";
  KeyDecoder decoder;
  std::vector<TerminalInput> inputs;
  decoder.Feed("\x1b[4;760;1000t", 0, inputs);
  for (const TerminalInput& input : inputs) probe.Take(input, 0);
  EXPECT_EQ(probe.Area(100, 40, 0, 0), (TextArea{100, 40, 10, 19})) << "the reported text area";
  EXPECT_EQ(probe.Area(111, 42, 999, 756), (TextArea{111, 42, 9, 18})) << "the pty's, fresher than a report";
  inputs.clear();
  decoder.Feed("\x1b[6;20;10t", 0, inputs);
  for (const TerminalInput& input : inputs) probe.Take(input, 0);
  EXPECT_EQ(probe.Area(80, 25, 999, 756), (TextArea{80, 25, 10, 20})) << "a cell's size counts first";
}

// Both reports given: cells a fraction of a pixel, which xterm.js reports rounded either way, take
// the reported text area; a text area a border larger (xterm's pty) or of another grid (a report from
// before a resize) leaves the cells whole.
TEST(TerminalProbe, FractionalCellsFromAReportedTextAreaTheRoundedCellsDoNotFill) {
  struct Case {
    const char* name;
    const char* reports;
    int columns, rows, ptyWidth, ptyHeight;
    TextArea area;
  };
  const Case cases[] = {
      {"xterm.js, cells of 9.6375 reported as 10", "\x1b[4;475;771t\x1b[6;19;10t", 80, 25, 0, 0, {80, 25, 10, 19, 771, 0}},
      {"xterm.js, cells of 9.4 reported as 9", "\x1b[4;475;752t\x1b[6;19;9t", 80, 25, 0, 0, {80, 25, 9, 19, 752, 0}},
      {"xterm.js at two device pixels a pixel", "\x1b[4;396;760t\x1b[6;17;10t", 80, 24, 0, 0, {80, 24, 10, 17, 760, 396}},
      {"kitty: the grid exactly", "\x1b[4;756;999t\x1b[6;18;9t", 111, 42, 999, 756, {111, 42, 9, 18}},
      {"xterm: its pty's pixels hold the border", "\x1b[4;325;480t\x1b[6;13;6t", 80, 25, 484, 329, {80, 25, 6, 13}},
      {"a report of the grid before a resize", "\x1b[4;475;771t\x1b[6;19;10t", 100, 25, 0, 0, {100, 25, 10, 19, 0, 0}},
  };
  for (const Case& c : cases) {
    TerminalProbe probe(GraphicsChoice::Auto, true, false, 0);
    for (const TerminalInput& input : Decoded(c.reports)) probe.Take(input, 0);
    EXPECT_EQ(probe.Area(c.columns, c.rows, c.ptyWidth, c.ptyHeight), c.area) << c.name;
  }
}

// Sizes past any display's, whether the pty holds them or the terminal answers them, are said for
// what they are; up to the largest a display has they are taken.
TEST(TerminalProbe, SizesPastAnyDisplaysAreNamed) {
  struct Case {
    const char* name;
    const char* reports;
    int columns, rows, ptyWidth, ptyHeight;
    const char* past;  // empty: taken
  };
  const Case cases[] = {
      {"a pty of 65535x65535 pixels", "", 80, 25, 65535, 65535,
       "a text area of 65535x65535 pixels, more than a display has (16384 a side at most)"},
      {"an answered text area of 99999x99999 and no cell", "\x1b[4;99999;99999t\x1b[6;0;0t", 80, 25, 0, 0,
       "a text area of 99999x99999 pixels, more than a display has (16384 a side at most)"},
      {"cells of 999999x999999", "\x1b[6;999999;999999t", 80, 25, 0, 0,
       "cells of 999999x999999 pixels, more than a display's (256 a side at most)"},
      {"cells of 257 pixels", "\x1b[6;20;257t", 80, 25, 0, 0, "cells of 257x20 pixels"},
      {"a grid too large for its cells", "\x1b[6;20;10t", 2000, 25, 0, 0,
       "2000x25 cells of 10x20 pixels, a text area of 20000x500, more than a display has"},
      {"the largest a display has", "\x1b[4;16384;16384t\x1b[6;256;256t", 64, 64, 0, 0, ""},
      {"a 4K display", "\x1b[6;32;16t", 240, 67, 3840, 2144, ""},
      {"nothing told", "", 80, 25, 0, 0, ""},
  };
  for (const Case& c : cases) {
    TerminalProbe probe(GraphicsChoice::Kitty, true, false, 0);
    for (const TerminalInput& input : Decoded(c.reports)) probe.Take(input, 0);
    std::string past = probe.SizesPastDisplays(c.columns, c.rows, c.ptyWidth, c.ptyHeight);
    if (*c.past == 0) {
      EXPECT_EQ(past, "") << c.name;
    } else {
      EXPECT_EQ(past.rfind(c.past, 0), 0u) << c.name << ": " << past;
    }
  }
}

// Where a terminal with fractional cells begins a cell: its place rounded down, the last cell ending
// at the area's edge; and back from a pixel to the cell that holds it.
TEST(TextArea, FractionalCellsBeginAtTheirPlaceRoundedDown) {
  const TextArea area{80, 25, 10, 19, 771, 0};
  const std::pair<int, int> columns[] = {{0, 0}, {1, 9}, {2, 19}, {10, 96}, {79, 761}, {80, 771}};
  for (auto [column, x] : columns) {
    EXPECT_EQ(area.ColumnX(column), x) << column;
    if (column < 80) {
      EXPECT_EQ(area.ColumnAt(x), column) << column;
    }
    if (column > 0) {
      EXPECT_EQ(area.ColumnAt(x - 1), column - 1) << column;
    }
  }
  EXPECT_EQ(area.RowY(24), 456);
  EXPECT_EQ(area.ColumnAt(5000), 79) << "kept inside the grid";
  EXPECT_FALSE(area.WholeColumns());
  EXPECT_TRUE((TextArea{80, 25, 9, 16}).WholeColumns());
}

TEST(TerminalProbe, TmuxAndScreenAreKnownByTheirEnvironment) {
  EXPECT_TRUE(InsideMultiplexer("/tmp/tmux-0/default,1,0", nullptr, "xterm-256color"));
  EXPECT_TRUE(InsideMultiplexer(nullptr, "1234.pts-0.host", "xterm"));
  EXPECT_TRUE(InsideMultiplexer(nullptr, nullptr, "screen.xterm-256color"));
  EXPECT_TRUE(InsideMultiplexer(nullptr, nullptr, "tmux-256color"));
  EXPECT_FALSE(InsideMultiplexer("", "", "xterm-kitty"));
  EXPECT_FALSE(InsideMultiplexer(nullptr, nullptr, nullptr));
}

}  // namespace
