// The console on the virtual PC: writing and scrolling, colours, keys, waits, tones, random numbers,
// Ctrl-Break and the end of the program.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/console_internal.h"
#include "tests/support/machine_run.h"
#include "tests/support/machine_trace.h"

namespace {

const uint64_t Ms = 1000000;  // nanoseconds

std::string Repeat(char character, int count) { return std::string(size_t(count), character); }

CountedText Text(const std::string& text) { return CountedText{text.data(), uint8_t(text.size())}; }

// Writes text from a column and row and returns the page's rows 1 to 3 and 24, 25 and the cursor.
struct WriteCase {
  const char* name;
  uint8_t column, row;
  std::string text;
  std::vector<std::pair<int, std::string>> rows;  // row, its first characters
  int cursorColumn, cursorRow;
};

TEST(ConsoleWriteText, ControlCharactersWrapAndTheLastRowRule) {
  const WriteCase cases[] = {
      {"plain", 1, 1, "abc", {{1, "abc "}}, 4, 1},
      {"backspace", 1, 1, "ab\bX", {{1, "aX "}}, 3, 1},
      {"backspace stops at the left edge", 1, 1, "\b\bX", {{1, "X "}}, 2, 1},
      {"carriage return", 1, 1, "abc\rX", {{1, "Xbc "}}, 2, 1},
      {"line feed keeps the column", 1, 1, "ab\ncd", {{1, "ab  "}, {2, "  cd "}}, 5, 2},
      {"wrap to the next row", 78, 1, "abcd", {{1, "    "}, {2, "d  "}}, 2, 2},
      {"79 from column 1 of row 25 do not scroll", 1, 25, Repeat('x', 79), {{24, "    "}, {25, Repeat('x', 79) + " "}}, 80, 25},
      {"80 do, one row", 1, 25, Repeat('y', 80), {{24, Repeat('y', 80)}, {25, Repeat(' ', 80)}}, 1, 25},
      {"line feed on row 25 scrolls", 1, 25, "z\n", {{24, "z "}, {25, "  "}}, 2, 25},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualPc machine(OptionsFor(Adapter::Vga));
    RunAsProgram(machine, [&] {
      ConsoleStartUp();
      MoveCursor(c.column, c.row);
      WriteText(Text(c.text));
      Terminate(0);
    });
    for (const auto& [row, start] : c.rows) EXPECT_EQ(PageRow(machine, row).substr(0, start.size()), start) << "row " << row;
    EXPECT_EQ(machine.Display().cursorColumn, c.cursorColumn);
    EXPECT_EQ(machine.Display().cursorRow, c.cursorRow);
  }
}

TEST(ConsoleWriteText, WritesInTheCurrentAttributeAndScrollsInIt) {
  MachineOptions options = OptionsFor(Adapter::Vga);
  options.startAttribute = 0x1E;  // yellow on blue at the prompt, blink cleared below
  VirtualPc machine(options);
  RunAsProgram(machine, [&] {
    ConsoleStartUp();
    SetTextColour(10);
    MoveCursor(1, 25);
    WriteText(Text(Repeat('a', 80)));
    Terminate(0);
  });
  EXPECT_EQ(AttributeRow(machine, 24).substr(0, 4), "1A1A");
  EXPECT_EQ(AttributeRow(machine, 25).substr(0, 4), "1A1A") << "the new row is blank in CurrentAttribute";
  EXPECT_EQ(PageRow(machine, 25), Repeat(' ', 80));
}

TEST(ConsoleColour, SetTextColourKeepsTheBackgroundAndFoldsHighColoursIntoBlink) {
  struct Case {
    uint8_t start, colour, expected;
  };
  const Case cases[] = {{0x17, 4, 0x14}, {0x97, 15, 0x1F}, {0x10, 20, 0x94}, {0x00, 31, 0x8F}, {0x70, 16, 0xF0}};
  for (const Case& c : cases) {
    VirtualPc machine(OptionsFor(Adapter::Vga));
    uint8_t result = 0;
    RunAsProgram(machine, [&] {
      CurrentAttribute = c.start;
      SetTextColour(c.colour);
      result = CurrentAttribute;
      Terminate(0);
    });
    EXPECT_EQ(result, c.expected) << "start " << int(c.start) << " colour " << int(c.colour);
  }
}

TEST(ConsoleStartUp, TakesTheAttributeUnderTheCursorWithoutBlinkAndTheScreensGeometry) {
  MachineOptions options = OptionsFor(Adapter::Vga);
  options.startAttribute = 0x9E;
  VirtualPc machine(options);
  RunAsProgram(machine, [&] {
    ConsoleStartUp();
    EXPECT_EQ(StartUpAttribute, 0x1E);
    EXPECT_EQ(CurrentAttribute, 0x1E);
    EXPECT_EQ(CurrentMode, 3);
    EXPECT_EQ(ScreenColumns, 80);
    EXPECT_EQ(ScreenRows, 25);
    EXPECT_EQ(TextWindow.right, 80);
    EXPECT_EQ(TextWindow.bottom, 25);
    ClearScreen();
    Terminate(0);
  });
  std::string blue;
  for (int i = 0; i < 80; ++i) blue += "1E";
  EXPECT_EQ(AttributeRow(machine, 13), blue) << "ClearScreen paints in the start-up attribute";
}

TEST(ConsoleCursor, MoveCursorOutsideTheWindowIsIgnored) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  RunAsProgram(machine, [&] {
    ConsoleStartUp();
    MoveCursor(10, 5);
    MoveCursor(0, 3);
    MoveCursor(81, 3);
    MoveCursor(3, 26);
    Terminate(0);
  });
  EXPECT_EQ(machine.Display().cursorColumn, 10);
  EXPECT_EQ(machine.Display().cursorRow, 5);
}

TEST(ConsoleTiming, CalibrationMakesWaitMsLastThatManyMillisecondsOfVirtualTime) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  RunAsProgram(machine, [&] {
    ConsoleStartUp();
    EXPECT_GT(LoopsPerMs, 950);
    EXPECT_LT(LoopsPerMs, 1050);
    for (uint16_t ms : {1, 20, 30, 75, 1000, 65535}) {
      uint64_t before = machine.NowNs();
      WaitMs(ms);
      double taken = double(machine.NowNs() - before) / Ms;
      EXPECT_NEAR(taken, ms, ms * 0.003 + 0.01) << ms << " ms";
    }
    Terminate(0);
  });
}

TEST(ConsoleSpeaker, ToneOnSendsTheTimerSequenceOnceAndIgnoresLowFrequencies) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  MachineTrace trace;
  machine.Observe(&trace);
  RunAsProgram(machine, [&] {
    ToneOn(18);
    ToneOn(0);
    ToneOn(500);   // silent before: gate on, channel 2 set up, divisor
    ToneOn(1000);  // already sounding: the divisor only
    ToneOff();
    Terminate(0);
  });
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  // Port 61h is written back as read, with only the gate and data bits changed.
  for (const PortWrite& write : trace.portWrites)
    writes.push_back({write.port, write.port == 0x61 ? uint8_t(write.value & 3) : write.value});
  const std::vector<std::pair<uint16_t, uint8_t>> expected = {
      {0x61, 0x03}, {0x43, 0xB6}, {0x42, 2386 & 0xFF}, {0x42, 2386 >> 8},  // 1193181 / 500 = 2386
      {0x42, 1193 & 0xFF}, {0x42, 1193 >> 8},                               // 1193181 / 1000 = 1193
      {0x61, 0x00}};
  EXPECT_EQ(writes, expected);
  std::vector<std::string> events;
  for (const TimelineEvent& event : machine.Events())
    if (event.kind != TimelineEvent::Kind::Exit) events.push_back(FormatEvent(event).substr(FormatEvent(event).find(' ') + 1));
  EXPECT_EQ(events, (std::vector<std::string>{"speaker on", "tone 500", "tone 1000", "speaker off"}));
}

TEST(ConsoleRandom, RandomBelowFollowsTheGeneratorFromAKnownSeed) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  std::vector<uint16_t> fromZero, fromSeed;
  RunAsProgram(machine, [&] {
    EXPECT_EQ(RandomSeed, 0u) << "0 at start";
    for (int i = 0; i < 10; ++i) fromZero.push_back(RandomBelow(100));
    RandomSeed = 0x12345678;
    for (int i = 0; i < 6; ++i) fromSeed.push_back(RandomBelow(31));
    EXPECT_EQ(RandomBelow(0), 0);
    Terminate(0);
  });
  EXPECT_EQ(fromZero, (std::vector<uint16_t>{0, 3, 86, 20, 27, 67, 31, 16, 37, 42}));
  EXPECT_EQ(fromSeed, (std::vector<uint16_t>{24, 14, 26, 29, 27, 27}));
}

TEST(ConsoleRandom, SeedFromClockTakesDosTimeAndHoldsStillWithinATick) {
  // 21:34:56.78 at power-on.
  VirtualPc machine(OptionsFor(Adapter::Vga, ((21 * 60 + 34) * 60 + 56) * 100 + 78));
  RunAsProgram(machine, [&] {
    SeedFromClock();
    uint32_t first = RandomSeed;
    EXPECT_EQ(first & 0xFFFF, (21u << 8) | 34u) << "low word: hour, minute";
    EXPECT_EQ(first >> 24, 56u) << "high word: second, hundredths";
    EXPECT_NEAR(double((first >> 16) & 0xFF), 78, 6);
    // Within one tick the reading does not move, whatever the calls in between.
    uint8_t tick = machine.MemoryByte(0x40, 0x6C);
    while (machine.MemoryByte(0x40, 0x6C) == tick) {
      SeedFromClock();
      uint32_t again = RandomSeed;
      if (machine.MemoryByte(0x40, 0x6C) == tick) {
        EXPECT_EQ(again, first);
      }
      RandomBelow(4);
    }
    SeedFromClock();
    EXPECT_NE(RandomSeed, first) << "the next tick moves it";
    Terminate(0);
  });
}

TEST(ConsoleKeys, ExtendedKeysComeAsZeroThenTheScanCode) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  machine.ScheduleKey(1000, KeyStroke{0x4800, false});  // up
  machine.ScheduleKey(1000, KeyStroke{0x1E61, false});  // a
  std::vector<int> read;
  std::vector<bool> waiting;
  RunAsProgram(machine, [&] {
    waiting.push_back(KeyWaiting());
    ConsoleStartUp();
    for (int i = 0; i < 3; ++i) {
      waiting.push_back(KeyWaiting());
      read.push_back(ReadKeyCode());
    }
    waiting.push_back(KeyWaiting());
    Terminate(0);
  });
  EXPECT_EQ(read, (std::vector<int>{0, 0x48, 'a'}));
  EXPECT_EQ(waiting, (std::vector<bool>{false, true, true, true, false}));
}

TEST(ConsoleBreak, CtrlBreakEndsTheNextWriteWithCaretCAnd255AndRestoresTheVectors) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  uint32_t breakVector = uint32_t(machine.MemoryWord(0, 0x1B * 4)) | uint32_t(machine.MemoryWord(0, 0x1B * 4 + 2)) << 16;
  uint32_t ctrlCVector = uint32_t(machine.MemoryWord(0, 0x23 * 4)) | uint32_t(machine.MemoryWord(0, 0x23 * 4 + 2)) << 16;
  machine.ScheduleKey(200000, KeyStroke{0x1E61, false});
  machine.ScheduleKey(300000, KeyStroke{0, true});
  bool returned = false;
  RunResult result = RunAsProgram(machine, [&] {
    ConsoleStartUp();
    EXPECT_NE(machine.MemoryWord(0, 0x1B * 4 + 2), breakVector >> 16) << "the console's handler is in place";
    WaitMs(400);
    WriteText(TextOf("x"));
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(PageRow(machine, 1).substr(0, 4), "x^C ");
  EXPECT_EQ(machine.Display().cursorRow, 2) << "13, 10 after ^C";
  EXPECT_EQ(machine.Display().cursorColumn, 1);
  EXPECT_EQ(uint32_t(machine.MemoryWord(0, 0x1B * 4)) | uint32_t(machine.MemoryWord(0, 0x1B * 4 + 2)) << 16, breakVector);
  EXPECT_EQ(uint32_t(machine.MemoryWord(0, 0x23 * 4)) | uint32_t(machine.MemoryWord(0, 0x23 * 4 + 2)) << 16, ctrlCVector);
  EXPECT_EQ(machine.MemoryWord(0x40, 0x1A), machine.MemoryWord(0x40, 0x1C)) << "the keyboard is emptied";
}

TEST(ConsoleBreak, CtrlBreakWhileWaitingForAKeyEndsTheRead) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  machine.ScheduleKey(500000, KeyStroke{0, true});
  RunResult result = RunAsProgram(machine, [&] {
    ConsoleStartUp();
    ReadKeyCode();
    ADD_FAILURE() << "ReadKeyCode returned";
  });
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(PageRow(machine, 1).substr(0, 3), "^C ");
}

TEST(ConsoleBreak, DosCtrlCEndsWith255Silently) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  machine.ScheduleKey(1000, KeyStroke{0x2E03, false});  // Ctrl-C, as a key
  RunResult result = RunAsProgram(machine, [&] {
    ConsoleStartUp();
    static const char Hello[] = "hi";
    Registers registers = {};
    registers.ax = 0x4000;  // DOS write to standard output: the console device checks for Ctrl-C
    registers.bx = 1;
    registers.cx = 2;
    FarPointer buffer = TableAddress(Hello, 2);
    registers.ds = buffer.segment;
    registers.dx = buffer.offset;
    CallInterrupt(0x21, registers);
    ADD_FAILURE() << "DOS returned";
  });
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(PageRow(machine, 1).substr(0, 3), "   ");
}

TEST(ConsoleTerminate, RestoresTheVectorsTakenAtStart) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  std::vector<uint16_t> before;
  for (int word = 0; word < 512; ++word) before.push_back(machine.MemoryWord(0, uint16_t(word * 2)));
  RunResult result = RunAsProgram(machine, [&] {
    ConsoleStartUp();
    Terminate(7);
  });
  EXPECT_EQ(result.exitCode, 7);
  for (int word = 0; word < 512; ++word) EXPECT_EQ(machine.MemoryWord(0, uint16_t(word * 2)), before[size_t(word)]) << word;
}

TEST(ConsoleTextMode, SetTextModeMapsUnknownModesToThreeAndAsksForTheTallSet) {
  struct Case {
    Adapter adapter;
    uint16_t mode;
    uint16_t currentMode;
    int rows;
  };
  const Case cases[] = {
      {Adapter::Vga, 0x0003, 3, 25}, {Adapter::Vga, 0x0013, 3, 25}, {Adapter::Vga, 0x0103, 0x103, 50},
      {Adapter::Ega, 0x0103, 0x103, 43}, {Adapter::Cga, 0x0103, 3, 25}, {Adapter::Vga, 0x0001, 1, 25},
  };
  for (const Case& c : cases) {
    MachineOptions options = OptionsFor(c.adapter);
    options.startAttribute = 0x1F;
    VirtualPc machine(options);
    RunAsProgram(machine, [&] {
      ConsoleStartUp();
      SetTextColour(4);
      SetTextMode(c.mode);
      EXPECT_EQ(CurrentMode, c.currentMode);
      EXPECT_EQ(ScreenRows, c.rows);
      EXPECT_EQ(TextWindow.bottom, c.rows);
      EXPECT_EQ(CurrentAttribute, 0x1F) << "back to the start-up attribute";
      Terminate(0);
    });
    EXPECT_EQ(machine.Display().rows, c.rows);
  }
}

}  // namespace
