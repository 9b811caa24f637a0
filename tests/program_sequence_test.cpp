// The whole program on the virtual PC: start-up, the phases in order, the end.
#include <gtest/gtest.h>

#include "app/advertisement.h"
#include "host/pictures/page_text.h"
#include "tests/support/machine_run.h"

namespace {

std::vector<std::string> EventLines(const VirtualPc& machine) {
  std::vector<std::string> lines;
  for (const TimelineEvent& event : machine.Events()) lines.push_back(FormatEvent(event));
  return lines;
}

TEST(ProgramSequence, EndsWithZeroOnEveryAdapter) {
  for (Adapter adapter : {Adapter::Vga, Adapter::Ega, Adapter::Cga, Adapter::Mda}) {
    VirtualPc machine(OptionsFor(adapter));
    machine.ScheduleKey(10000000, KeyStroke{0x2D78, false});  // x, long after the title
    RunResult result = machine.Run(ProgramEntry, nullptr);
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(EventLines(machine).back().substr(EventLines(machine).back().find(' ')), " exit 0");
  }
}

TEST(ProgramSequence, RunsAgainExactlyAsAFreshProcess) {
  std::string firstPage, firstEvents;
  for (int run = 0; run < 3; ++run) {
    VirtualPc machine(OptionsFor(Adapter::Vga));
    machine.ScheduleKey(10000000, KeyStroke{0x2D78, false});
    machine.Run(ProgramEntry, nullptr);
    std::string page = FormatPageText(machine.Display());
    std::string events;
    for (const std::string& line : EventLines(machine)) events += line + "\n";
    if (run == 0) {
      firstPage = page;
      firstEvents = events;
    } else {
      EXPECT_EQ(page, firstPage) << "run " << run;
      EXPECT_EQ(events, firstEvents) << "run " << run;
    }
  }
}

}  // namespace
