// The caller's screen's parts: what it makes of the caller's terminal, the ANSI-BBS pen and glyphs,
// the clicks as ANSI music, and CTerm's font strings.
#include <gtest/gtest.h>

#include "host/caller/ansi_music.h"
#include "host/caller/caller_terminal.h"
#include "host/caller/cterm_font.h"
#include "host/terminal_protocol/screen_renderer.h"
#include "host/text/base64.h"

namespace {

TEST(CallerScreenParts, TheDialectFollowsWhatTheTerminalSaid) {
  struct TerminalCase {
    const char* name;
    const char* type;
    AttributesAnswer answer;
    std::optional<Charset> forced;
    Charset charset;
    ColourDepth depth;
    bool cterm;
  };
  const TerminalCase cases[] = {
      {"SyncTERM", "syncterm", AttributesAnswer::Cterm, {}, Charset::Cp437, ColourDepth::AnsiBbs, true},
      {"a CTerm answer whatever the type", "xterm", AttributesAnswer::Cterm, {}, Charset::Cp437, ColourDepth::AnsiBbs, true},
      {"an ANSI terminal", "ANSI", AttributesAnswer::None, {}, Charset::Cp437, ColourDepth::AnsiBbs, false},
      {"a board's door: nothing said", "", AttributesAnswer::None, {}, Charset::Cp437, ColourDepth::AnsiBbs, false},
      {"a door run in xterm", "", AttributesAnswer::Other, {}, Charset::Utf8, ColourDepth::Ansi16, false},
      {"xterm by telnet", "xterm-256color", AttributesAnswer::Other, {}, Charset::Utf8, ColourDepth::Indexed256, false},
      {"xterm forced to code page 437", "xterm-256color", AttributesAnswer::Other, Charset::Cp437, Charset::Cp437,
       ColourDepth::Indexed256, false},
      {"SyncTERM forced to UTF-8", "syncterm", AttributesAnswer::Cterm, Charset::Utf8, Charset::Utf8, ColourDepth::AnsiBbs,
       true},
      {"ASCII", "vt100", AttributesAnswer::None, Charset::Ascii, Charset::Ascii, ColourDepth::Ansi16, false},
  };
  for (const TerminalCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallerTerminal terminal = ChooseCallerTerminal(c.type, 0, 0, c.answer, c.forced);
    EXPECT_EQ(terminal.charset, c.charset);
    EXPECT_EQ(terminal.depth, c.depth);
    EXPECT_EQ(terminal.cterm, c.cterm);
    EXPECT_EQ(terminal.keys.cp437Bytes, c.charset == Charset::Cp437);
    EXPECT_EQ(terminal.keys.delIsDelete, c.depth == ColourDepth::AnsiBbs);
  }
  EXPECT_EQ(ChooseCallerTerminal("", 0, 0, AttributesAnswer::None, {}).size, (TerminalSize{80, 25}));
  EXPECT_EQ(ChooseCallerTerminal("", 80, 50, AttributesAnswer::None, {}).size, (TerminalSize{80, 50}));
  EXPECT_EQ(ChooseCallerTerminal("", 0, 50, AttributesAnswer::None, {}).size, (TerminalSize{80, 25}));
}

TEST(CallerScreenParts, TheBbsPenIsEightColoursWithBoldAndBlink) {
  struct PenCase {
    const char* name;
    CellLook from, to;
    const char* sgr;
  };
  CellLook grey{U' ', 7, 0}, white{U' ', 15, 0}, blueOnRed{U' ', 1, 4}, yellowBlinking{U' ', 14, 1, false, false, false, true};
  CellLook reversed{U' ', -1, -1, false, true};
  const PenCase cases[] = {
      {"nothing changes", grey, grey, ""},
      {"the terminal's own colours are grey on black", CellLook{U' ', -1, -1}, grey, ""},
      {"bright by bold", grey, white, "\x1b[1m"},
      {"bold off by a reset", white, grey, "\x1b[0m"},
      {"colours in ANSI's order", grey, blueOnRed, "\x1b[34;41m"},
      {"bright on a colour, blinking", grey, yellowBlinking, "\x1b[1;5;33;44m"},
      {"blink off by a reset, the colours again", yellowBlinking, blueOnRed, "\x1b[0;34;41m"},
      {"reversed: black on grey", grey, reversed, "\x1b[30;47m"},
  };
  for (const PenCase& c : cases) {
    std::string out;
    AppendPenChange(out, c.from, c.to, ColourDepth::AnsiBbs);
    EXPECT_EQ(out, c.sgr) << c.name;
  }
}

TEST(CallerScreenParts, CodePage437GoesAsItsOwnBytesButWhatTheTerminalActsOn) {
  struct GlyphCase {
    char32_t glyph;
    const char* bytes;
  };
  const GlyphCase cases[] = {
      {U'A', "A"}, {U'☺', "\x01"}, {U'♂', "\x0b"}, {U'♫', "\x0e"}, {U'⌂', "\x7f"}, {U'é', "\x82"}, {U'▓', "\xb2"},
      {U'■', "\xfe"}, {0xA0, "\xff"}, {U'·', "\xfa"},
      // bell, backspace, tab, line feed, form feed, carriage return and escape as their shapes
      {U'•', "*"}, {U'◘', "#"}, {U'○', "o"}, {U'◙', "#"}, {U'♀', "o"}, {U'♪', "d"}, {U'←', "<"},
      // the front end's own texts
      {U'×', "x"}, {U'–', "-"},
  };
  for (const GlyphCase& c : cases) {
    std::string out;
    EXPECT_FALSE(AppendGlyph(out, c.glyph, Charset::Cp437));
    EXPECT_EQ(out, c.bytes) << uint32_t(c.glyph);
  }
}

// A page's blinking cells are the terminal's to blink: the card's phases change nothing sent.
TEST(CallerScreenParts, ABbsTerminalBlinksByItself) {
  std::vector<uint8_t> page(25 * 160, 0);
  for (size_t i = 1; i < page.size(); i += 2) page[i] = 0x07;
  page[0] = 'b', page[1] = 0x8E;
  DisplayState display;
  display.page = page.data();
  ScreenRenderer renderer(ColourDepth::AnsiBbs, Charset::Cp437);
  std::string first = renderer.Frame(display, TerminalSize{80, 25}, 0);
  EXPECT_NE(first.find("\x1b[1;5;33mb"), std::string::npos) << first;
  display.blinkVisible = false;
  EXPECT_EQ(renderer.Frame(display, TerminalSize{80, 25}, 300000000), "");
}

TEST(CallerScreenParts, ClicksBecomeNotesThatKeepTheirSpacing) {
  const uint32_t Divisor500 = 2386;  // 1193182 / 500
  std::vector<std::string> sent;
  AnsiMusic music;
  // Twenty clicks of 20 ms, 50 ms apart, each known at the first refresh after its end.
  for (int click = 0; click < 20; ++click) {
    uint64_t on = 110000000ull + uint64_t(click) * 50000000ull, off = on + 20000000ull;
    std::vector<SpeakerChange> changes{{on, Divisor500, true}, {off, Divisor500, false}};
    sent.push_back(music.Take(changes, off + 7000000ull));
  }
  EXPECT_EQ(sent[0], "\x1b[|MBMLT250P32L48N35P32\x0e");  // the burst's lead, then the click and its rest
  for (size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i], "\x1b[|MBMLT250L48N35P32\x0e") << i;
  // A click 70 ms after the last one: the terminal still plays that one's rest; 20 ms more of pause.
  uint64_t on = 110000000ull + 19 * 50000000ull + 70000000ull;
  EXPECT_EQ(music.Take({{on, Divisor500, true}, {on + 20000000ull, Divisor500, false}}, on + 21000000ull),
            "\x1b[|MBMLT250P48L48N35P32\x0e");
  // After a second of silence the terminal has played everything: a new burst, with its lead.
  on += 1000000000ull;
  EXPECT_EQ(music.Take({{on, Divisor500, true}, {on + 20000000ull, Divisor500, false}}, on + 21000000ull),
            "\x1b[|MBMLT250P32L48N35P32\x0e");
}

TEST(CallerScreenParts, PausesAndPitchesInCtermsTerms) {
  struct PauseCase {
    uint64_t ms;
    const char* pauses;
    uint64_t lastsMs;
  };
  const PauseCase pauses[] = {{10, "", 0}, {15, "P64", 15}, {30, "P32", 30}, {80, "P12", 80}, {1000, "P1P24", 1000}};
  for (const PauseCase& c : pauses) {
    uint64_t lasts = 0;
    EXPECT_EQ(PausesFor(c.ms * 1000000ull, lasts), c.pauses) << c.ms;
    EXPECT_EQ(lasts / 1000000ull, c.lastsMs) << c.ms;
  }
  EXPECT_EQ(CtermNoteNumber(440), 33);
  EXPECT_EQ(CtermNoteNumber(500), 35);
  EXPECT_EQ(CtermNoteNumber(987.8), 47);
  EXPECT_EQ(CtermNoteNumber(20), 0);
  EXPECT_EQ(CtermNoteNumber(20000), 84);
}

TEST(CallerScreenParts, FontsGoAsCtermsStrings) {
  // Glyphs 32 bytes apart, 16 lines each: only the lines are sent, code after code.
  std::vector<uint8_t> glyphs(256 * 32, 0);
  for (int code = 0; code < 256; ++code)
    for (int line = 0; line < 32; ++line) glyphs[size_t(code * 32 + line)] = line < 16 ? uint8_t(code) : 0xEE;
  std::string upload = CtermFontUpload(46, glyphs.data(), 16, 32);
  std::vector<uint8_t> font;
  for (int code = 0; code < 256; ++code) font.insert(font.end(), 16, uint8_t(code));
  EXPECT_EQ(upload, "\x1bPCTerm:Font:46:" + Base64(std::string(font.begin(), font.end())) + "\x1b\\");
  EXPECT_EQ(CtermFontSelection(46), "\x1b[0;46 D");
}

}  // namespace
