// What the page tells people who cannot see its canvas, from whole runs on the virtual PC as the page
// plays them (a live run, here in fast-forward): the words of each phase of the screen once, on
// every card, however often the status row flashes; and the rules that take the words from a row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/advertisement.h"
#include "app/status_row.h"
#include "host/live/live_host.h"
#include "host/run/run_setup.h"
#include "tests/support/fast_forward_live_parts.h"
#include "host/web/screen_description.h"
#include "host/web/screen_text.h"

namespace {

struct Told {
  uint64_t atMs;
  std::string words;
};

// Each frame through the page's description, as the page's front end passes them on; and how often
// the status row changed meanwhile.
class DescribedFrontEnd : public FrontEnd {
 public:
  void TakeInput(uint64_t, FrontEndInput&) override {}
  void ShowFrame(const DisplayState& display, uint64_t nowNs) override {
    if (description.Update(display)) told.push_back({nowNs / 1000000, description.Words()});
    std::string statusRow = display.rows == 25 ? ScreenText(display, 25, 25) : "";
    statusRowChanges += statusRow != lastStatusRow;
    lastStatusRow = statusRow;
  }
  void ShowLastPage(const DisplayState& display, uint64_t nowNs) override { ShowFrame(display, nowNs); }

  ScreenDescription description{std::string(StatusLineText.characters, StatusLineText.length)};
  std::vector<Told> told;
  std::string lastStatusRow;
  int statusRowChanges = 0;
};

const std::string StatusWords = "quorvale, +46-8-5550199, plimt whq, morbanta whq, halcyrex whq.";
const std::string RevealWords = "while lamers found their way to the internet.";
const std::string TitleWords = "legends found a board better then sex.";
const std::string InfoWords =  // its first rows, which every card with the picture shows
    "headquarters. plimt world headquarters. morbanta world headquarters. halcyrex world headquarters. "
    "vexadrome european headquarters. kryolith, tundrax, nyxfire, hexarch, sablewire. obsidia, zephrael, "
    "pentaflux, grimhold, orbix. support. drakonis, cobaltine, quillon, ferrospark, vantablue. ashgrove, "
    "lumiclast, tessarine, moth, kilnworks.";
const std::string InfoBoardWords =  // the rows below them, on the tall screens
    " member. halcyrex, plimt, morbanta, velvetine, crashpoint. and the nullsector development team. "
    "information. sysops: nightjar and ombrastelle. co-sysops: quorix and talvenne. dial +46-8-5550199 at "
    "28.800 bps. a quasarnet node with online games! running strong since nineteen ninety-two.";
const std::string CreditsWords = "coded by ombrastelle/halcyrex. " + StatusWords;

// The title after an info screen and before the end: the status cycle flashes its row throughout.
TEST(ScreenDescription, EachPhaseIsToldOnceHoweverOftenTheStatusRowFlashes) {
  struct Case {
    Adapter adapter;
    std::string title;  // after the reveal: the status row shows on the 25-row title
    std::string info;   // the 50 rows of VGA, EGA's 43, CGA's 25; MDA shows none of the picture
  };
  const Case cases[] = {
      {Adapter::Vga, TitleWords + " " + StatusWords, InfoWords + InfoBoardWords + " plimt, trx!"},
      {Adapter::Ega, TitleWords, InfoWords + InfoBoardWords},  // its title has 21 rows of the 8x16 set
      {Adapter::Cga, TitleWords + " " + StatusWords, InfoWords},
      {Adapter::Mda, TitleWords + " " + StatusWords, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("adapter " + std::to_string(int(c.adapter)));
    RunSetup setup;
    setup.adapter = c.adapter;
    setup.startCentiseconds = 21 * 360000;
    setup.untilUs = 60000000;
    std::string error;
    setup.keys = *ParseKeyScript("10s i 1s x 9s x", error);
    DescribedFrontEnd frontEnd;
    NoSound sound;
    NoPacer pacer;  // which never waits: fast-forward
    LiveHost live(setup, frontEnd, sound, pacer);
    ASSERT_TRUE(live.Run(ProgramEntry).ended);
    live.ShowLastPage();

    // When each phase begins: the reveal, its end, the info screen at 10 s, the title again at 11 s,
    // and the credits after the key at 20 s and the wipe.
    struct Phase {
      uint64_t fromMs;
      std::string words;
    };
    std::vector<Phase> expected = {{0, RevealWords}, {3950, c.title}};
    if (!c.info.empty()) expected.push_back({10000, c.info});
    expected.insert(expected.end(), {{11000, RevealWords}, {14950, c.title}, {21800, CreditsWords}});
    ASSERT_EQ(frontEnd.told.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(frontEnd.told[i].words, expected[i].words) << "phase " << i;
      EXPECT_GE(frontEnd.told[i].atMs, expected[i].fromMs) << "phase " << i;
      EXPECT_LT(frontEnd.told[i].atMs, expected[i].fromMs + 200) << "phase " << i;
    }
    if (c.adapter != Adapter::Ega) {
      EXPECT_GT(frontEnd.statusRowChanges, 100) << "the status row flashed";
    }
  }
}

// One row of a page of 80 columns, in code page 437.
struct OneRow {
  explicit OneRow(const std::string& characters) {
    for (int column = 0; column < 80; ++column)
      cells.insert(cells.end(), {column < int(characters.size()) ? uint8_t(characters[size_t(column)]) : uint8_t(' '), 7});
    display.rows = 1;
    display.page = cells.data();
  }
  std::vector<uint8_t> cells;
  DisplayState display;
};

TEST(ScreenDescription, ARowGivesItsWordsWithoutItsArt) {
  const struct {
    const char* row;
    const char* words;
  } cases[] = {
      {"    legends found a board better then sex    ", "legends found a board better then sex."},
      {"  p l i m t  w o r l d  h e a d q u a r t e r s  ", "plimt world headquarters."},  // letter-spaced
      {" ( quorvale ) ( +46-8-5550199 ) ( plimt whq ) ", "quorvale, +46-8-5550199, plimt whq."},
      {"  kryolith # tundrax # nyxfire", "kryolith, tundrax, nyxfire."},
      {"  -  - -- ---\xC4-\xC4\xC4\xC4+ support +\xC4\xC4\xC4-\xC4--- -- -  -", "support."},  // a rule with a heading
      {"%% coded by ombrastelle/halcyrex.", "coded by ombrastelle/halcyrex."},
      {"while lamers found their way to the internet,", "while lamers found their way to the internet."},
      {"a quasarnet node with online games!", "a quasarnet node with online games!"},
      {"caf\x82 na\xA4" "a  \x01 \x02 \x01", "café naña."},  // accented letters; the faces are art
      {"     $$$$P' `$$$$ $$$$l  l$$$$ $$$$P' `?$$$b $$$$P'   `\"'", ""},  // the logo
      {"  ____________ zn. _____________", ""},                            // an artist's tag
      {"  \xDB\xDB\xB0\xB1\xB2  \xC9\xCD\xBB", ""},                        // blocks and frames
  };
  for (const auto& c : cases) {
    OneRow row(c.row);
    EXPECT_EQ(ScreenWords(row.display, 1, 1), c.words) << c.row;
  }
}

TEST(ScreenDescription, TheScreensTextIsItsCharactersWithoutTheBlanksAtTheEnds) {
  OneRow row("\x01 caf\x82\xFF  \xFF");
  EXPECT_EQ(ScreenText(row.display), "\u263A café\n");
}

}  // namespace
