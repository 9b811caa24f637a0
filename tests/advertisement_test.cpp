// The advertisement from start to end on the virtual PC: the title screen, the reveal and its clicks,
// the status cycle, the info screen, the keys, the wipe and the final page.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/advertisement.h"
#include "app/board_phone.h"
#include "app/status_cycle.h"
#include "app/status_row.h"
#include "app/title_screen.h"
#include "images/screen_tables.h"
#include "console/console.h"
#include "host/pictures/page_text.h"
#include "tests/support/machine_run.h"
#include "tests/support/machine_trace.h"
#include "toolkit/toolkit.h"

namespace {

// Whether the speaker sounds now: its last change made it audible.
bool SpeakerSounding(const VirtualPc& machine) {
  const std::vector<SpeakerChange>& changes = machine.SpeakerChanges();
  return !changes.empty() && changes.back().audible;
}

const uint64_t AfterTitleUs = 6000000;  // the reveal is over by then

std::string Str(CountedText text) { return std::string(text.characters, text.length); }

// Row 25 as PaintStatusRow leaves it, columns 1 to 80: the status line ends in column 79.
const std::string StatusRowText = " ( quorvale ) ( " BOARD_PHONE_TEXT " ) ( plimt whq ) ( morbanta whq ) ( halcyrex whq ) ";

// The brackets of row 25, and the space between the brackets of two neighbouring slots.
const std::set<int> BracketColumns = {2, 13, 14, 15, 31, 32, 33, 45, 46, 47, 62, 63, 64, 79};

// The five slots of row 25: the first column, the fact and the slogan, both as wide as the slot.
struct StatusSlot {
  int column;
  std::string fact, slogan;
};
const StatusSlot StatusSlots[] = {{4, "quorvale", "call now"},
                                  {17, BOARD_PHONE_TEXT, "stoned sysops"},
                                  {35, "plimt whq", "ld = free"},
                                  {49, "morbanta whq", "ascii orgasm"},
                                  {66, "halcyrex whq", "hit 'i' now!"}};

// Row 25's attributes after PaintStatusRow: the line's attribute, the brackets light grey on black,
// and column 80, which the line does not reach, light grey as the cleared page left it.
std::string StatusRowAttributes(uint8_t line) {
  std::string hex;
  for (int column = 1; column <= 80; ++column) hex += AttributeHex(BracketColumns.count(column) || column == 80 ? 0x07 : line, 1);
  return hex;
}

// Looks at the machine every few milliseconds of virtual time and keeps what it saw.
class Watcher : public MachineHost {
 public:
  struct Sight {
    uint64_t atUs;
    uint32_t ticks;
    int rows;
    std::string page;  // the text form: header, characters, attributes
    uintptr_t stackDepth;
  };
  explicit Watcher(uint64_t everyUs, uint64_t fromUs = 0, uint64_t untilUs = UINT64_MAX)
      : everyUs_(everyUs), fromUs_(fromUs), untilUs_(untilUs), nextUs_(fromUs) {}

  void OnSync(VirtualPc& machine) override {
    int marker;
    uint64_t now = machine.NowUs();
    if (now > stopAtUs) machine.Stop();
    if (now < nextUs_ || now > untilUs_) return;
    if (!onlyWhileSounding || SpeakerSounding(machine)) {  // sounding: between two writes of the reveal
      DisplayState display = machine.Display();
      sights.push_back({now, machine.MemoryWord(0x40, 0x6C) | uint32_t(machine.MemoryWord(0x40, 0x6E)) << 16,
                        display.rows, FormatPageText(display), reinterpret_cast<uintptr_t>(&marker)});
    }
    if (everyUs_ == 0) {
      nextUs_ = UINT64_MAX;
      return;
    }
    nextUs_ = std::max(now, fromUs_) + everyUs_;
    if (now < fromUs_) nextUs_ = fromUs_;
    machine.RequestSync(nextUs_);
  }
  std::vector<Sight> sights;
  uint64_t stopAtUs = 600000000;
  bool onlyWhileSounding = false;

 private:
  uint64_t everyUs_, fromUs_, untilUs_, nextUs_;
};

// Page text lines: 0 the header, 1..rows the characters, rows+1.. the attributes.
std::vector<std::string> Lines(const std::string& page) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = page.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(page.substr(start, end - start));
  return lines;
}

struct Outcome {
  RunResult result;
  std::vector<TimelineEvent> events;
  std::string finalPage;
};

Outcome RunAdvertisement(Adapter adapter, const std::vector<std::pair<uint64_t, uint16_t>>& keys, MachineHost* host = nullptr,
                     uint8_t startAttribute = 0x07, std::vector<uint64_t> syncsUs = {}) {
  MachineOptions options = OptionsFor(adapter);
  options.startAttribute = startAttribute;
  VirtualPc machine(options);
  for (auto [atUs, code] : keys) machine.ScheduleKey(atUs, code == 0xFFFF ? KeyStroke{0, true} : KeyStroke{code, false});
  for (uint64_t atUs : syncsUs) machine.RequestSync(atUs);
  Outcome run;
  run.result = machine.Run(ProgramEntry, host);
  run.events = machine.Events();
  run.finalPage = FormatPageText(machine.Display());
  return run;
}

std::vector<TimelineEvent> OfKind(const std::vector<TimelineEvent>& events, TimelineEvent::Kind kind) {
  std::vector<TimelineEvent> chosen;
  for (const TimelineEvent& event : events)
    if (event.kind == kind) chosen.push_back(event);
  return chosen;
}

TEST(AdvertisementEnd, TheFinalPageHoldsTheCreditsAndTheStatusRowInTheStandardSet) {
  for (uint8_t startAttribute : {uint8_t(0x07), uint8_t(0x1F)}) {
    Outcome run = RunAdvertisement(Adapter::Vga, {{AfterTitleUs, 0x2D78}}, nullptr, startAttribute);
    EXPECT_TRUE(run.result.ended);
    EXPECT_EQ(run.result.exitCode, 0);
    std::vector<std::string> lines = Lines(run.finalPage);
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[0], "mode=3 rows=25 cursor=80,25 shown font=rom8x16");
    uint8_t background = startAttribute & 0x70;
    for (int row = 1; row <= 25; ++row) {
      std::string characters = lines[size_t(row)], attributes = lines[size_t(25 + row)];
      if (row == 2) {
        EXPECT_EQ(characters, "%% coded by ombrastelle/halcyrex." + std::string(47, ' '));
        EXPECT_EQ(attributes, AttributeHex(uint8_t(background | 7), 33) + AttributeHex(0x07, 47));
      } else if (row == 25) {
        EXPECT_EQ(characters, StatusRowText);
        EXPECT_EQ(attributes, StatusRowAttributes(uint8_t(background | 10)));
      } else {
        EXPECT_EQ(characters, std::string(80, ' ')) << "row " << row;
        EXPECT_EQ(attributes, AttributeHex(0x07, 80)) << "row " << row;
      }
    }
  }
}

TEST(AdvertisementTitle, TheTitlePageAfterTheReveal) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  Watcher midway(0, 2000000, 2000000);  // half way through the reveal
  machine.RequestSync(2000000);
  RunAsProgram(
      machine,
      [&] {
        ConsoleStartUp();
        ToolkitStartUp();
        ShowTitleScreen();
        EXPECT_EQ(CurrentAttribute & 0x0F, 15);
        EndProcess(0);
      },
      &midway);
  ASSERT_EQ(midway.sights.size(), 1u);
  EXPECT_EQ(Lines(midway.sights[0].page)[1], std::string(17, ' ') + "while lamers found their way to the internet," + std::string(18, ' '));
  EXPECT_EQ(Lines(midway.sights[0].page)[26], AttributeHex(0x07, 80));
  std::vector<std::string> lines = Lines(FormatPageText(machine.Display()));
  EXPECT_EQ(lines[0], "mode=3 rows=25 cursor=80,25 hidden font=user");
  EXPECT_EQ(lines[1], std::string(21, ' ') + "legends found a board better then sex" + std::string(22, ' '));
  EXPECT_EQ(lines[26], AttributeHex(0x07, 80));
  EXPECT_EQ(lines[25], StatusRowText);
  EXPECT_EQ(lines[50], StatusRowAttributes(0x0F));
  for (int row : {23, 24}) EXPECT_EQ(lines[size_t(row)], std::string(80, ' ')) << "row " << row;
}

TEST(AdvertisementTitle, TheHeadlinesCoverTheSameCells) {
  EXPECT_EQ(TitleHeadline1.length, 45);
  EXPECT_EQ(TitleHeadline2.length, 45);
  EXPECT_EQ(Str(TitleHeadline2).substr(0, 4), "    ");
  EXPECT_EQ(Str(TitleHeadline2).substr(41), "    ");
}

TEST(AdvertisementStatusRow, PiecesStandInTheirColumnsAndSlotsAreAsWideAsTheirTexts) {
  std::string line = Str(StatusLineText);
  ASSERT_EQ(line.size(), 79u);
  EXPECT_EQ(BoardPhone.length, 13);
  const std::pair<int, std::string> pieces[] = {{1, " ( "}, {4, "quorvale"}, {12, " ) ( "}, {17, BOARD_PHONE_TEXT},
                                                {30, " ) ( "}, {35, "plimt whq"}, {44, " ) ( "}, {49, "morbanta whq"},
                                                {61, " ) ( "}, {66, "halcyrex whq"}, {78, " )"}};
  for (const auto& [column, piece] : pieces) EXPECT_EQ(line.substr(size_t(column - 1), piece.size()), piece) << column;

  // By draw value: each slot's slogan and fact once, at the slot's column and exactly its width.
  const std::map<int, std::pair<int, std::string>> slots = {
      {10, {4, "call now"}},     {9, {4, "quorvale"}},      {8, {17, "stoned sysops"}}, {7, {17, BOARD_PHONE_TEXT}},
      {6, {35, "ld = free"}},    {5, {35, "plimt whq"}},    {4, {49, "ascii orgasm"}},  {3, {49, "morbanta whq"}},
      {2, {66, "hit 'i' now!"}}, {1, {66, "halcyrex whq"}}};
  for (int draw = 0; draw < 31; ++draw) {
    auto slot = slots.find(draw);
    if (slot == slots.end()) {
      EXPECT_EQ(SlotDrawTable[draw].column, 0) << "draw " << draw;
      continue;
    }
    EXPECT_EQ(SlotDrawTable[draw].column, slot->second.first) << "draw " << draw;
    EXPECT_EQ(Str(SlotDrawTable[draw].text), slot->second.second) << "draw " << draw;
    std::string fact = line.substr(size_t(slot->second.first - 1), slot->second.second.size());
    EXPECT_EQ(fact.find(' ') == 0 || fact.back() == ' ', false) << "the slot's text fills it exactly: draw " << draw;
  }
  EXPECT_EQ(ColourDrawTable[3], 1);
  EXPECT_EQ(ColourDrawTable[2], 9);
  EXPECT_EQ(ColourDrawTable[1], 15);
  EXPECT_EQ(ColourDrawTable[0], 0);
}

// The reveal, watched every 5 ms: after step s the last s characters stand from column 1.
TEST(AdvertisementReveal, PushesInFromTheLeftWithAClickAStep) {
  const std::string texts[] = {std::string(), std::string(90, 'z').replace(0, 10, "0123456789"), "StatusLineText"};
  for (const std::string& given : texts) {
    std::string text = given == "StatusLineText" ? Str(StatusLineText) : given;
    SCOPED_TRACE(text.substr(0, 20));
    VirtualPc machine(OptionsFor(Adapter::Vga));
    Watcher watcher(5000);
    watcher.onlyWhileSounding = true;
    uint64_t startUs = 0, endUs = 0;
    RunAsProgram(
        machine,
        [&] {
          ConsoleStartUp();
          ToolkitStartUp();
          startUs = machine.NowUs();
          RevealLine(1, 25, 8, 0, CountedText{text.data(), uint8_t(text.size())});
          endUs = machine.NowUs();
          EndProcess(0);
        },
        &watcher);
    size_t used = std::min<size_t>(text.size(), 80);
    size_t lastSeen = 0;
    for (const Watcher::Sight& sight : watcher.sights) {
      if (sight.atUs < startUs) continue;
      std::string row = Lines(sight.page)[25];
      size_t shown = row.find_last_not_of(' ') == std::string::npos ? 0 : row.find_last_not_of(' ') + 1;
      if (used > 0 && text[used - 1] == ' ') shown = lastSeen;  // cannot tell from the row; not the case here
      EXPECT_GE(shown, lastSeen);
      EXPECT_EQ(row.substr(0, shown), text.substr(used - shown, shown));
      lastSeen = shown;
    }
    EXPECT_EQ(lastSeen, used == 79 ? 79u : used);
    std::vector<TimelineEvent> on = OfKind(machine.Events(), TimelineEvent::Kind::SpeakerOn);
    std::vector<TimelineEvent> off = OfKind(machine.Events(), TimelineEvent::Kind::SpeakerOff);
    std::vector<TimelineEvent> tones = OfKind(machine.Events(), TimelineEvent::Kind::Tone);
    ASSERT_EQ(on.size(), used);
    ASSERT_EQ(off.size(), used);
    for (size_t i = 0; i < used; ++i) {
      EXPECT_EQ(tones[i].value, 500u);
      EXPECT_NEAR(double(off[i].atUs - on[i].atUs), 20000, 100) << "step " << i;
      if (i > 0) {
        EXPECT_NEAR(double(on[i].atUs - on[i - 1].atUs), 50000, 200) << "step " << i;
      }
    }
    EXPECT_NEAR(double(endUs - startUs), 50000.0 * double(used), 0.002 * 50000.0 * double(used) + 100);
  }
}

// Twenty ticks of the cycle, each looked at twice: 10 ms and 45 ms after the tick. Within a tick
// nothing changes; from tick to tick only slot texts change, only inside their slots, only in the
// colours the draws allow.
TEST(AdvertisementCycle, OnlySlotsChangeOnlyAtTickChangesInAllowedColours) {
  const double TickUs = 65536.0 * 1e6 / TimerInputHz;
  class MomentWatcher : public MachineHost {
   public:
    void OnSync(VirtualPc& machine) override {
      while (next < moments.size() && moments[next] <= machine.NowUs()) {
        pages.push_back(FormatPageText(machine.Display()));
        ++next;
      }
    }
    std::vector<uint64_t> moments;
    std::vector<std::string> pages;
    size_t next = 0;
  } watcher;
  MachineOptions options = OptionsFor(Adapter::Vga);
  VirtualPc machine(options);
  int firstTick = int(4300000 / TickUs) + 1;
  for (int tick = firstTick; tick < firstTick + 20; ++tick)
    for (double after : {10000.0, 45000.0}) {
      watcher.moments.push_back(uint64_t(tick * TickUs + after));
      machine.RequestSync(watcher.moments.back());
    }
  machine.ScheduleKey(uint64_t((firstTick + 21) * TickUs), KeyStroke{0x2D78, false});
  RunResult result = machine.Run(ProgramEntry, &watcher);
  ASSERT_EQ(watcher.pages.size(), 40u);

  std::vector<bool> inSlot(81, false);
  for (const StatusSlot& slot : StatusSlots)
    for (int column = slot.column; column < slot.column + int(slot.fact.size()); ++column) inSlot[size_t(column)] = true;
  const std::string outsideAttributes = StatusRowAttributes(0x0F);
  int changes = 0;
  for (size_t i = 0; i < watcher.pages.size(); i += 2) {
    // The page, not the header: the cursor moves within every pass.
    EXPECT_EQ(watcher.pages[i].substr(watcher.pages[i].find('\n')), watcher.pages[i + 1].substr(watcher.pages[i + 1].find('\n')))
        << "within tick " << i / 2 << "\n" << Lines(watcher.pages[i])[25] << "\n" << Lines(watcher.pages[i])[50] << "\n"
        << Lines(watcher.pages[i + 1])[25] << "\n" << Lines(watcher.pages[i + 1])[50];
    if (i == 0) continue;
    std::vector<std::string> a = Lines(watcher.pages[i - 1]), b = Lines(watcher.pages[i]);
    for (int row = 1; row <= 24; ++row) {
      EXPECT_EQ(a[size_t(row)], b[size_t(row)]) << "row " << row;
      EXPECT_EQ(a[size_t(25 + row)], b[size_t(25 + row)]) << "row " << row;
    }
    if (a[25] != b[25] || a[50] != b[50]) ++changes;
    for (int column = 1; column <= 80; ++column) {
      bool changed = a[25][size_t(column - 1)] != b[25][size_t(column - 1)] ||
                     a[50].substr(size_t(column - 1) * 2, 2) != b[50].substr(size_t(column - 1) * 2, 2);
      if (changed) {
        EXPECT_TRUE(inSlot[size_t(column)]) << "column " << column << " in tick " << i / 2;
      }
      std::string attribute = b[50].substr(size_t(column - 1) * 2, 2);
      if (inSlot[size_t(column)]) {
        EXPECT_TRUE(attribute == "0F" || attribute == "09" || attribute == "01") << attribute << " at column " << column;
      } else {
        EXPECT_EQ(b[25][size_t(column - 1)], StatusRowText[size_t(column - 1)]) << "column " << column << " in tick " << i / 2;
        EXPECT_EQ(attribute, outsideAttributes.substr(size_t(column - 1) * 2, 2)) << "column " << column << " in tick " << i / 2;
      }
    }
    for (const StatusSlot& slot : StatusSlots) {
      std::string shown = b[25].substr(size_t(slot.column - 1), slot.fact.size());
      EXPECT_TRUE(shown == slot.fact || shown == slot.slogan) << "slot " << slot.column << " shows its fact or slogan: " << shown;
    }
  }
  EXPECT_GT(changes, 2) << "about one tick in three writes a slot";
  EXPECT_TRUE(result.ended);
}

TEST(AdvertisementKeys, AnyKeyButLowerCaseIEndsTheAdvertisementWithZero) {
  const uint16_t keys[] = {0x1749, 0x011B, 0x1C0D, 0x3920, 0x4800, 0x2D78, 0x2E03};
  for (uint16_t key : keys) {
    Outcome run = RunAdvertisement(Adapter::Vga, {{AfterTitleUs, key}});
    EXPECT_TRUE(run.result.ended) << std::hex << key;
    EXPECT_EQ(run.result.exitCode, 0) << std::hex << key;
    EXPECT_NE(run.finalPage.find("%% coded by"), std::string::npos) << std::hex << key;
    EXPECT_NEAR(double(OfKind(run.events, TimelineEvent::Kind::Exit)[0].atUs), AfterTitleUs + 1800000.0, 20000)
        << "the wipe takes 24 x 75 ms: " << std::hex << key;
  }
}

TEST(AdvertisementKeys, AKeyTypedDuringTheRevealActsAfterTheFirstPass) {
  Outcome run = RunAdvertisement(Adapter::Vga, {{1000000, 0x2D78}});
  std::vector<TimelineEvent> tones = OfKind(run.events, TimelineEvent::Kind::SpeakerOff);
  ASSERT_EQ(tones.size(), 79u) << "the reveal runs in full";
  uint64_t exitUs = OfKind(run.events, TimelineEvent::Kind::Exit)[0].atUs;
  EXPECT_NEAR(double(exitUs - tones.back().atUs), 30000 + 1800000.0, 20000);
}

// The info screen as each adapter shows it: 50 rows, 43 rows, or the first 25 where it has no tall mode.
TEST(AdvertisementInfo, ShowsTheInfoPictureInTheTallModeOfEachAdapter) {
  struct Case {
    Adapter adapter;
    int rows;
    const char* font;
  };
  const Case cases[] = {{Adapter::Vga, 50, "rom8x8"}, {Adapter::Ega, 43, "rom8x8"}, {Adapter::Cga, 25, "rom8x8"}};
  for (const Case& c : cases) {
    Watcher watcher(0, 7000000, 7000000);
    MachineOptions options = OptionsFor(c.adapter);
    VirtualPc machine(options);
    machine.ScheduleKey(AfterTitleUs, KeyStroke{0x1769, false});
    machine.ScheduleKey(8000000, KeyStroke{0x2D78, false});
    machine.ScheduleKey(14000000, KeyStroke{0x2D78, false});
    machine.RequestSync(7000000);
    RunResult result = machine.Run(ProgramEntry, &watcher);
    ASSERT_EQ(watcher.sights.size(), 1u);
    std::vector<std::string> lines = Lines(watcher.sights[0].page);
    EXPECT_EQ(lines[0], "mode=3 rows=" + std::to_string(c.rows) + " cursor=1,1 hidden font=" + c.font);
    EXPECT_EQ(lines[1], std::string(80, ' '));
    EXPECT_NE(lines[4], std::string(80, ' ')) << "the banner starts on row 4";
    EXPECT_EQ(result.exitCode, 0);
    std::vector<TimelineEvent> clicks = OfKind(machine.Events(), TimelineEvent::Kind::SpeakerOn);
    EXPECT_EQ(clicks.size(), 2u * 79) << "the title screen comes back in full, reveal and all";
  }
}

TEST(AdvertisementInfo, AnExtendedKeyOnTheInfoScreenEndsTheAdvertisementAfterTheTitle) {
  Outcome run = RunAdvertisement(Adapter::Vga, {{AfterTitleUs, 0x1769}, {7000000, 0x4800}});
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(OfKind(run.events, TimelineEvent::Kind::SpeakerOn).size(), 2u * 79);
  uint64_t exitUs = OfKind(run.events, TimelineEvent::Kind::Exit)[0].atUs;
  EXPECT_NEAR(double(exitUs), 7000000 + 3950000 + 1800000.0, 30000) << "no further key needed";
}

TEST(AdvertisementInfo, AltF2OnTheInfoScreenOpensItAgain) {
  // i, then Alt+F2 (scan code 105) closes it; the pending 105 opens it again; x closes; x ends.
  Outcome run = RunAdvertisement(Adapter::Vga, {{AfterTitleUs, 0x1769}, {7000000, 0x6900}, {13000000, 0x2D78}, {19000000, 0x2D78}});
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(OfKind(run.events, TimelineEvent::Kind::SpeakerOn).size(), 3u * 79);
  std::vector<TimelineEvent> modes = OfKind(run.events, TimelineEvent::Kind::Mode);
  EXPECT_EQ(modes.size(), 5u) << "tall, normal, tall, normal, the final reset";
}

TEST(AdvertisementInfo, ISecondKeyAtOnceClosesTheInfoScreenAtOnce) {
  Outcome run = RunAdvertisement(Adapter::Vga, {{AfterTitleUs, 0x1769}, {AfterTitleUs, 0x2D78}, {12000000, 0x2D78}});
  std::vector<TimelineEvent> modes = OfKind(run.events, TimelineEvent::Kind::Mode);
  ASSERT_GE(modes.size(), 2u);
  EXPECT_LT(modes[1].atUs - modes[0].atUs, 5000u) << "tall mode, then straight back";
  EXPECT_EQ(run.result.exitCode, 0);
}

TEST(AdvertisementBreak, CtrlBreakDuringTheCycleEndsWith255AndNoCredits) {
  Outcome run = RunAdvertisement(Adapter::Vga, {{AfterTitleUs, 0xFFFF}});
  EXPECT_TRUE(run.result.ended);
  EXPECT_EQ(run.result.exitCode, 255);
  EXPECT_EQ(run.finalPage.find("coded by"), std::string::npos);
  EXPECT_NE(run.finalPage.find("^C"), std::string::npos);
  EXPECT_EQ(Lines(run.finalPage)[0].find("font=user"), Lines(run.finalPage)[0].size() - 9) << "the display stays as it was";
  EXPECT_TRUE(OfKind(run.events, TimelineEvent::Kind::Mode).empty());
}

// The wipe watched every 5 ms: row 25 and every attribute stay as they were; at each moment the
// rows from 24 up to 25 - k are blank and the rows above them untouched, with k the steps taken,
// one every 75 ms.
TEST(AdvertisementWipe, BlanksOneRowAtATimeBottomUpKeepingAttributes) {
  Watcher watcher(5000, AfterTitleUs, AfterTitleUs + 1790000);
  Outcome run = RunAdvertisement(Adapter::Vga, {{AfterTitleUs, 0x2D78}}, &watcher, 0x07, {AfterTitleUs});
  ASSERT_GT(watcher.sights.size(), 300u);
  ASSERT_LT(watcher.sights.front().atUs - AfterTitleUs, 100u) << "the first look comes as the key arrives";
  std::vector<std::string> first = Lines(watcher.sights.front().page);
  auto wipedRows = [&](const std::vector<std::string>& lines, int k) {
    for (int row = 1; row <= 24; ++row) {
      bool blank = row >= 25 - k;
      if (lines[size_t(row)] != (blank ? std::string(80, ' ') : first[size_t(row)])) return false;
    }
    return true;
  };
  for (const Watcher::Sight& sight : watcher.sights) {
    std::vector<std::string> lines = Lines(sight.page);
    EXPECT_EQ(lines[25], first[25]) << "row 25 at " << sight.atUs;
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(lines[size_t(25 + row)], first[size_t(25 + row)]) << "attributes, row " << row;
    uint64_t sinceKeyUs = sight.atUs - AfterTitleUs;
    if (sinceKeyUs % 75000 < 10000 || sinceKeyUs % 75000 > 65000) continue;  // near a step: either count
    int steps = int(sinceKeyUs / 75000) + 1;
    EXPECT_TRUE(wipedRows(lines, steps)) << steps << " steps at " << sight.atUs;
  }
  EXPECT_EQ(run.result.exitCode, 0);
}

TEST(AdvertisementAdapters, RunsToTheEndOnMda) {
  Outcome run = RunAdvertisement(Adapter::Mda, {{AfterTitleUs, 0x2D78}});
  EXPECT_TRUE(run.result.ended);
  EXPECT_EQ(run.result.exitCode, 0);
  std::vector<std::string> lines = Lines(run.finalPage);
  EXPECT_EQ(lines[0], "mode=7 rows=25 cursor=80,25 shown font=rom8x14");
  EXPECT_EQ(lines[2].substr(0, 33), "%% coded by ombrastelle/halcyrex.");
}

// The info screen and the title screen form a loop: the program's stack is as deep on the last
// visit as on the first.
TEST(AdvertisementLoop, ManyVisitsToTheInfoScreenDoNotNest) {
  const int visits = 40;
  MachineOptions options = OptionsFor(Adapter::Vga);
  VirtualPc machine(options);
  uint64_t at = AfterTitleUs;
  std::vector<uint64_t> infoTimes;
  for (int visit = 0; visit < visits; ++visit) {
    machine.ScheduleKey(at, KeyStroke{0x1769, false});
    infoTimes.push_back(at + 500000);
    machine.RequestSync(at + 500000);
    machine.ScheduleKey(at + 1000000, KeyStroke{0x2D78, false});
    at += 6000000;
  }
  machine.ScheduleKey(at, KeyStroke{0x2D78, false});
  class DepthWatcher : public MachineHost {
   public:
    void OnSync(VirtualPc& m) override {
      int marker;
      if (m.Display().rows == 50) depths.push_back(reinterpret_cast<uintptr_t>(&marker));
    }
    std::vector<uintptr_t> depths;
  } watcher;
  RunResult result = machine.Run(ProgramEntry, &watcher);
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_GE(watcher.depths.size(), size_t(visits));
  // Every visit is seen from the same few depths; a nesting loop would add a new one each visit.
  std::set<uintptr_t> distinct(watcher.depths.begin(), watcher.depths.end());
  EXPECT_LT(distinct.size(), 5u);
}

}  // namespace

namespace {

// The title screen's own video BIOS calls, in their order and with exactly their registers, and the
// exit's mode reset.
TEST(AdvertisementVideoCalls, PageFontAndModeCallsCarryTheirRegisters) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  machine.ScheduleKey(AfterTitleUs, KeyStroke{0x2D78, false});
  MachineTrace trace;
  machine.Observe(&trace);
  std::vector<uint8_t> fontSeen;
  class FontReader : public MachineHost {
   public:
    void OnSync(VirtualPc& m) override {
      if (!seen && m.Display().characterSet == CharacterSet::User) {
        seen = true;
        for (int i = 0; i < 4096; ++i) font.push_back(m.Display().glyphs[(i / 16) * 32 + i % 16]);
      }
    }
    bool seen = false;
    std::vector<uint8_t> font;
  } reader;
  machine.Run(ProgramEntry, &reader);

  std::vector<Registers> video;
  for (const InterruptCall& call : trace.interruptCalls)
    if (call.number == 0x10) video.push_back(call.registers);
  size_t clear = 0;
  while (clear < video.size() && !(video[clear].ax == 0x0600)) ++clear;  // ClearScreen starts the title
  ASSERT_LT(clear + 4, video.size());
  EXPECT_EQ(video[clear + 1].ax, 0x0200) << "cursor to the top left";
  EXPECT_EQ(video[clear + 2].ax, 0x0500) << "page 0";
  const Registers& load = video[clear + 3];
  EXPECT_EQ(load.ax, 0x1110);
  EXPECT_EQ(load.bx, 0x1000) << "16 bytes a glyph, block 0";
  EXPECT_EQ(load.cx, 256);
  EXPECT_EQ(load.dx, 0);
  EXPECT_EQ(video[clear + 4].ax, 0x0100);
  EXPECT_EQ(video[clear + 4].cx, 0x0E00) << "the cursor hidden";
  EXPECT_EQ(reader.font, std::vector<uint8_t>(ScreenFont, ScreenFont + ScreenFontLength)) << "ES:BP pointed at ScreenFont";

  int resets = 0;
  for (const Registers& call : video) resets += call.ax == 0x0003;
  EXPECT_EQ(resets, 1) << "one mode reset, at the exit";
}

}  // namespace
