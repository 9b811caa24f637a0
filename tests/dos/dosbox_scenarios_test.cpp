// quorvale.com in DOSBox against the program on the virtual PC: every case of scenarios.txt run on
// both machines with the same keys at the same BIOS ticks, every page compared cell for cell, and
// the exit codes; and what only the DOS build has: its start-up's memory check.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/text/durations.h"
#include "host/keys/key_script.h"
#include "host/run/time_of_day.h"
#include "host/run/adapter_names.h"
#include "app/status_cycle.h"
#include "console/console.h"
#include "pc/virtual/dos_clock.h"
#include "tests/dos/dosbox_machine.h"
#include "tests/support/missing_tool.h"
#include "tests/support/page_cells.h"
#include "tests/support/read_file.h"
#include "tests/support/temporary_path.h"

namespace {

struct Scenario {
  std::string name, adapter, timeOfDay, keys, moments;
  std::string problem;  // a line of the table that is not one case
};

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<Scenario> ReadScenarios() {
  std::vector<Scenario> cases;
  std::ifstream in(SCENARIOS);
  if (!in) return {{"scenarios_txt", "", "", "", "", std::string("no ") + SCENARIOS}};
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::string text = Trim(line);
    if (text.empty() || text[0] == '#') continue;
    std::vector<std::string> f;
    std::istringstream fields(text);
    for (std::string field; std::getline(fields, field, '|');) f.push_back(Trim(field));
    if (f.size() != 5 || f[0].empty() || f[4].empty())
      cases.push_back({"line_" + std::to_string(number), "", "", "", "", "scenarios.txt line " + std::to_string(number) + " is not five fields"});
    else
      cases.push_back({f[0], f[1], f[2], f[3], f[4], ""});
  }
  return cases;
}

// The status cycle draws a colour and a slot for each tick from DOS's clock, and a pass of the cycle
// that is under way when a tick begins finishes with the last tick's draw. So a key that arrives as a
// tick begins may or may not see that tick's draw happen first, and a page looked at as a tick begins
// may catch the cursor between a slot's first column and its end: races of the program's own, which
// the two machines, whose passes take different times, decide differently. Keys and pages are put on
// ticks where neither matters: a key on a tick that draws nothing (colour 0, no slot), a page on a
// tick after one that writes no slot. (Outside the cycle nothing is drawn, and these ticks do no harm.)
struct TickDraw {
  uint8_t colour, slotColumn;
};

TickDraw DrawAt(uint32_t startTick, uint64_t tick) {
  uint32_t centiseconds = DosCentisecondsAtTick(uint32_t((startTick + tick) % BiosTicksPerDay));
  uint32_t seconds = centiseconds / 100;
  uint16_t hourMinute = uint16_t(((seconds / 3600) << 8) | (seconds / 60 % 60));
  uint16_t secondHundredth = uint16_t(((seconds % 60) << 8) | (centiseconds % 100));
  RandomSeed = (uint32_t(secondHundredth) << 16) | hourMinute;  // as the program seeds from the clock
  uint8_t colour = ColourDrawTable[RandomBelow(4)];
  return TickDraw{colour, SlotDrawTable[RandomBelow(31)].column};
}

uint64_t KeyTick(uint32_t startTick, uint64_t atUs) {
  uint64_t tick = TickAtOrAfterUs(atUs);
  for (TickDraw draw = DrawAt(startTick, tick); draw.colour != 0 || draw.slotColumn != 0; draw = DrawAt(startTick, tick)) ++tick;
  return tick;
}

uint64_t PageTick(uint32_t startTick, uint64_t atUs) {
  uint64_t tick = std::max<uint64_t>(TickAtOrAfterUs(atUs), 1);
  while (DrawAt(startTick, tick - 1).slotColumn != 0) ++tick;
  return tick;
}

// The scenario with its keys and pages on those ticks, in microseconds: for the capture tool a key
// script, for DOSBox the keys and moments (which it puts on the same ticks again).
struct OnTicks {
  std::string script;
  std::vector<ScriptedKey> keys;
  std::vector<std::optional<uint64_t>> momentsUs;  // empty: after the end
  std::vector<std::string> moments;               // for the capture tool: NNNus or exit
};

OnTicks PutOnTicks(const Scenario& c, uint32_t startTick) {
  OnTicks on;
  std::istringstream items(c.keys);
  std::string item;
  uint64_t atUs = 0, writtenUs = 0, lastTick = 0;
  while (items >> item) {
    if (auto wait = ParseDurationUs(item)) {
      atUs += *wait;
      continue;
    }
    lastTick = std::max(lastTick, KeyTick(startTick, atUs));
    uint64_t onTickUs = TickStartUs(lastTick);
    on.script += std::to_string(onTickUs - writtenUs) + "us " + item + " ";
    std::string error;
    on.keys.push_back({onTickUs, (*ParseKeyScript(item, error))[0].key, item});
    writtenUs = onTickUs;
  }
  std::istringstream moments(c.moments);
  while (moments >> item) {
    if (item == "exit") {
      on.momentsUs.push_back(std::nullopt);
      on.moments.push_back(item);
    } else {
      uint64_t us = TickStartUs(PageTick(startTick, ParseDurationUs(item).value_or(0)));
      on.momentsUs.push_back(us);
      on.moments.push_back(std::to_string(us) + "us");
    }
  }
  return on;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

struct VirtualRun {
  int status = -1;
  std::vector<std::string> pages;
};

VirtualRun RunOnVirtualPc(const Scenario& c, const OnTicks& on) {
  std::string folder = TemporaryPath("quorvale-virtual-XXXXXX");
  VirtualRun run;
  if (!mkdtemp(folder.data())) return run;
  std::string command = std::string(CAPTURE_TOOL) + " --adapter " + Quoted(c.adapter) + " --time " + Quoted(c.timeOfDay) +
                        " --keys " + Quoted(on.script);
  for (size_t i = 0; i < on.moments.size(); ++i)
    command += " --text " + Quoted(on.moments[i] + "=" + folder + "/" + std::to_string(i) + ".txt");
  int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  for (size_t i = 0; i < on.moments.size(); ++i) {
    std::string path = std::string(folder) + "/" + std::to_string(i) + ".txt";
    run.pages.push_back(ReadFile(path));
    unlink(path.c_str());
  }
  rmdir(folder.c_str());
  return run;
}

DosboxRunResult RunCom(const DosboxRunOptions& options) {
  return RunInDosbox(QUORVALE_COM, DOS_RUNNER_COM, DOSBOX_CLOCK_SHIM, options);
}

// DOSBox's speed for the comparison: a pass of the busy wait (a look at memory and the loop around
// it, about twenty instructions) then takes about a microsecond, as the virtual PC charges for it. At
// far fewer cycles the program's own work between the waits (each reveal step writes up to 79 cells)
// takes a noticeable part of each step, and the pages drift apart by a step during the reveal.
const int ComparisonCycles = 20000;

void PrintTo(const Scenario& c, std::ostream* out) { *out << c.name; }

class BothMachines : public testing::TestWithParam<Scenario> {};

TEST_P(BothMachines, ShowTheSamePagesAndEndWithTheSameCode) {
  const Scenario& c = GetParam();
  ASSERT_EQ(c.problem, "");
  if (FindDosbox().empty()) SKIP_FOR_MISSING_TOOL() << NoDosboxMessage;
  std::vector<std::string> moments = Words(c.moments);
  auto adapter = AdapterFromName(c.adapter);
  auto time = ParseTimeOfDay(c.timeOfDay);
  std::string error;
  ASSERT_TRUE(adapter && time && ParseKeyScript(c.keys, error)) << c.name << ": " << error;
  OnTicks on = PutOnTicks(c, FirstTickAtCentiseconds(*time));

  DosboxRunOptions options;
  options.run.adapter = *adapter;
  options.run.startCentiseconds = *time;
  options.run.keys = on.keys;
  options.shots = on.momentsUs;
  options.cycles = ComparisonCycles;
  options.run.untilUs = 60000000;  // every case ends itself well before
  options.timeoutSeconds = 120;
  DosboxRunResult dos = RunCom(options);
  ASSERT_EQ(dos.problem, "") << c.name;
  VirtualRun virtualPc = RunOnVirtualPc(c, on);

  EXPECT_EQ(dos.exitCode, virtualPc.status) << c.name << ": exit codes, DOSBox against the virtual PC";
  EXPECT_EQ(dos.exitType, 0) << c.name << ": DOS's termination type (0: the program's own exit)";
  EXPECT_TRUE(dos.vectorsSame) << c.name << ": interrupt vectors 1Bh and 23h after the run, in DOSBox";
  ASSERT_EQ(virtualPc.pages.size(), moments.size());
  for (size_t i = 0; i < moments.size(); ++i) {
    Page expected = ParsePage(virtualPc.pages[i]), got = ParsePage(FormatDosboxPage(dos.pages[i]));
    EXPECT_EQ(got.header, expected.header) << c.name << " at " << moments[i] << ": the header, DOSBox against the virtual PC";
    std::string differences = CellDifferences(expected, got);
    if (!differences.empty())
      ADD_FAILURE() << c.name << " at " << moments[i] << ", DOSBox against the virtual PC: " << differences;
  }
}

std::string ParameterName(const testing::TestParamInfo<Scenario>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, BothMachines, testing::ValuesIn(ReadScenarios()), ParameterName);

// The start-up keeps the image and its 16 KiB stack; with less memory than that it says so in one
// line and ends with code 1, before anything else happens.
TEST(DosStartUp, TooLittleMemoryGivesOneLineAndExitCodeOne) {
  if (FindDosbox().empty()) SKIP_FOR_MISSING_TOOL() << NoDosboxMessage;
  struct Case {
    uint16_t paragraphs;  // the free memory DOS has for the program, its environment included
    int exitCode;
  };
  const Case cases[] = {{1024, 1}, {2048, 1}, {2400, 0}};
  for (const Case& c : cases) {
    DosboxRunOptions options;
    options.run.startCentiseconds = 21 * 360000;
    options.memoryParagraphs = c.paragraphs;
    std::string error;
    options.run.keys = *ParseKeyScript("5s x", error);
    options.shots = {std::nullopt};
    options.timeoutSeconds = 60;
    DosboxRunResult dos = RunCom(options);
    ASSERT_EQ(dos.problem, "") << c.paragraphs << " paragraphs";
    EXPECT_EQ(dos.exitCode, c.exitCode) << c.paragraphs << " paragraphs";
    Page page = ParsePage(FormatDosboxPage(dos.pages[0]));
    std::string firstRow;
    for (const std::string& cell : page.characters.at(0)) firstRow += cell;
    bool said = firstRow.rfind("quorvale needs ", 0) == 0 && firstRow.find(" KiB of free memory") != std::string::npos;
    EXPECT_EQ(said, c.exitCode == 1) << c.paragraphs << " paragraphs, the first row: " << firstRow;
    std::string secondRow;
    for (const std::string& cell : page.characters.at(1)) secondRow += cell;
    if (c.exitCode == 1) {
      EXPECT_EQ(Trim(secondRow), "") << "one line only";
    }
  }
}

}  // namespace
