// The virtual PC as a program sees it: each adapter's answers, the BIOS data area, the clock, the
// keyboard ring, DOS's time, and a fresh program image at every run.
#include <gtest/gtest.h>

#include "console/console.h"
#include "pc/virtual/private/bios_data_area.h"
#include "pc/virtual/dos_clock.h"
#include "tests/support/machine_run.h"

namespace {

Registers Video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Registers registers = {};
  registers.ax = ax;
  registers.bx = bx;
  registers.cx = cx;
  registers.dx = dx;
  CallInterrupt(0x10, registers);
  return registers;
}

TEST(VirtualPcAdapters, AnswerTheEgaAndVgaQueriesAsTheirCardsDo) {
  struct Case {
    Adapter adapter;
    bool answers1A, answers1C, answers12Bl32, answers12Bl10;
  };
  const Case cases[] = {{Adapter::Vga, true, true, true, true},
                        {Adapter::Ega, false, false, false, true},
                        {Adapter::Cga, false, false, false, false},
                        {Adapter::Mda, false, false, false, false}};
  for (const Case& c : cases) {
    VirtualPc machine(OptionsFor(c.adapter));
    RunAsProgram(machine, [&] {
      EXPECT_EQ(LowByte(Video(0x1A00).ax) == 0x1A, c.answers1A);
      EXPECT_EQ(LowByte(Video(0x1C00, 0, 7).ax) == 0x1C, c.answers1C);
      EXPECT_EQ(LowByte(Video(0x1200, 0x32).ax) == 0x12, c.answers12Bl32);
      EXPECT_EQ(Video(0x1200, 0x10, 0xFFFF).cx != 0xFFFF, c.answers12Bl10);
      Terminate(0);
    });
  }
}

TEST(VirtualPcAdapters, ModeSetClearsThePageHomesTheCursorAndReloadsTheRomSet) {
  struct Case {
    Adapter adapter;
    uint8_t asked, got;
    uint16_t segment;
    CharacterSet romSet;
  };
  const Case cases[] = {{Adapter::Vga, 3, 3, 0xB800, CharacterSet::Rom8x16},
                        {Adapter::Ega, 3, 3, 0xB800, CharacterSet::Rom8x14},
                        {Adapter::Cga, 3, 3, 0xB800, CharacterSet::Rom8x8},
                        {Adapter::Mda, 3, 7, 0xB000, CharacterSet::Rom8x14}};
  static const uint8_t Glyphs[256 * 16] = {1};
  for (const Case& c : cases) {
    VirtualPc machine(OptionsFor(c.adapter));
    RunAsProgram(machine, [&] {
      PokeWord(c.segment, 162, 0x4F41);
      Video(0x0200, 0, 0, 0x0A0B);
      LoadUserCharacterSet(Glyphs);  // 11h/10h: 256 glyphs of 16 lines, rows recalculated
      Video(c.asked);
      Terminate(0);
    });
    DisplayState display = machine.Display();
    EXPECT_EQ(display.mode, c.got);
    EXPECT_EQ(machine.MemoryWord(c.segment, 162), 0x0720);
    EXPECT_EQ(display.cursorColumn, 1);
    EXPECT_EQ(display.cursorRow, 1);
    EXPECT_EQ(display.characterSet, c.romSet);
    EXPECT_EQ(display.rows, 25);
  }
}

TEST(VirtualPcAdapters, UserCharacterSetsGoIntoTheGeneratorWithTheirHeight) {
  static uint8_t glyphs[256 * 16];
  for (int i = 0; i < 256 * 16; ++i) glyphs[i] = uint8_t(i * 7);
  struct Case {
    Adapter adapter;
    int rows;
    CharacterSet set;
  };
  const Case cases[] = {{Adapter::Vga, 25, CharacterSet::User}, {Adapter::Ega, 21, CharacterSet::User},
                        {Adapter::Cga, 25, CharacterSet::Rom8x8}};
  for (const Case& c : cases) {
    VirtualPc machine(OptionsFor(c.adapter));
    RunAsProgram(machine, [&] {
      LoadUserCharacterSet(glyphs);  // 11h/10h: 256 glyphs of 16 lines, rows recalculated
      Terminate(0);
    });
    DisplayState display = machine.Display();
    EXPECT_EQ(display.characterSet, c.set);
    EXPECT_EQ(display.rows, c.rows) << "scan lines / 16";
    if (c.set == CharacterSet::User) {
      EXPECT_EQ(display.glyphHeight, 16);
      EXPECT_EQ(display.glyphs[65 * display.glyphStride + 3], glyphs[65 * 16 + 3]);
    }
  }
}

// A window that reaches past the screen's last row scrolls only the rows the screen has (the EGA's
// 21 rows in a character set of 16 lines): the row beyond stays as it was, as the BIOS clips the window.
TEST(VirtualPcAdapters, AScrollWindowEndsAtTheScreensLastRow) {
  static uint8_t glyphs[256 * 16] = {};
  struct Case {
    Adapter adapter;
    bool userSet;
    int lastRow;  // from 0
  };
  const Case cases[] = {{Adapter::Ega, true, 20}, {Adapter::Vga, false, 24}, {Adapter::Cga, false, 24}};
  for (const Case& c : cases) {
    VirtualPc machine(OptionsFor(c.adapter));
    RunAsProgram(machine, [&] {
      if (c.userSet) LoadUserCharacterSet(glyphs);
      for (int row = 0; row < 25; ++row) FillWords(0xB800, uint16_t(row * 160), uint16_t(0x0700 | ('a' + row)), 80);
      Video(0x0601, 0x1E00, 0x0000, 0x184F);  // rows 0-24 up by one, blank in 1Eh
      Terminate(0);
    });
    EXPECT_EQ(machine.MemoryWord(0xB800, uint16_t((c.lastRow - 1) * 160)), 0x0700 | ('a' + c.lastRow)) << "moved up";
    EXPECT_EQ(machine.MemoryWord(0xB800, uint16_t(c.lastRow * 160)), 0x1E20) << "the screen's last row blank";
    if (c.lastRow < 24) {
      EXPECT_EQ(machine.MemoryWord(0xB800, uint16_t((c.lastRow + 1) * 160)), 0x0700 | ('a' + c.lastRow + 1))
          << "a row below the screen is not the window's";
    }
  }
}

// DOS's time at a tick count, as DOSBox's DOS shows it (read there at each of these counts): 65536
// counts of a 1193180 Hz clock a tick, hundredths rounded down.
TEST(VirtualPcClock, DosTimeIsDosClocksFunctionOfTheTickCount) {
  struct Case {
    uint32_t ticks;
    uint8_t hour, minute, second, hundredths;
  };
  const Case cases[] = {{1275, 0, 1, 10, 3},     {2483, 0, 2, 16, 37},      {43352, 0, 39, 41, 12},
                        {786566, 12, 0, 2, 52}, {1376423, 21, 0, 0, 71},   {1573039, 23, 59, 59, 94}};
  for (const Case& c : cases) {
    VirtualPc machine(OptionsFor(Adapter::Vga));
    for (int i = 0; i < 4; ++i) machine.SetMemoryByte(0x40, uint16_t(0x6C + i), uint8_t(c.ticks >> (8 * i)));
    Registers time = {};
    RunAsProgram(machine, [&] {
      time.ax = 0x2C00;
      CallInterrupt(0x21, time);
      Terminate(0);
    });
    EXPECT_EQ(time.cx, MakeWord(c.hour, c.minute)) << c.ticks << " ticks";
    EXPECT_EQ(time.dx, MakeWord(c.second, c.hundredths)) << c.ticks << " ticks";
  }
}

// A machine started at a time of day starts at the first tick count that shows it or a later time.
TEST(VirtualPcClock, AStartTimeIsTheFirstTickThatShowsIt) {
  for (uint32_t centiseconds = 0; centiseconds < CentisecondsPerDay; centiseconds += 7) {
    uint32_t tick = FirstTickAtCentiseconds(centiseconds);
    if (tick == 0 && centiseconds > 0) {
      EXPECT_GT(centiseconds, DosCentisecondsAtTick(BiosTicksPerDay - 1)) << "only after the day's last tick";
      continue;
    }
    ASSERT_GE(DosCentisecondsAtTick(tick), centiseconds) << centiseconds;
    if (tick > 0) {
      ASSERT_LT(DosCentisecondsAtTick(tick - 1), centiseconds) << centiseconds;
    }
  }
  struct Case {
    uint32_t start, shown;  // hundredths since midnight
  };
  const Case cases[] = {{7560071, 7560071}, {7560070, 7560071}, {0, 0}};  // 21:00:00.71 is a tick's; .70 is none's
  for (const Case& c : cases) {
    VirtualPc machine(OptionsFor(Adapter::Vga, c.start));
    Registers time = {};
    RunAsProgram(machine, [&] {
      time.ax = 0x2C00;
      CallInterrupt(0x21, time);
      Terminate(0);
    });
    uint32_t shown = ((HighByte(time.cx) * 60u + LowByte(time.cx)) * 60u + HighByte(time.dx)) * 100u + LowByte(time.dx);
    EXPECT_EQ(shown, c.shown) << c.start;
  }
}

TEST(VirtualPcClock, TheTickAdvancesEvery55MsAndDosTimeOnlyWithIt) {
  VirtualPc machine(OptionsFor(Adapter::Vga, 0));
  RunAsProgram(machine, [&] {
    uint32_t start = PeekWord(0x40, 0x6C);
    while (machine.NowNs() < 1000000000ull) (void)PeekByte(0x40, 0x6C);
    EXPECT_EQ(PeekWord(0x40, 0x6C) - start, 18u) << "18.2 ticks a second";
    Terminate(0);
  });
}

TEST(VirtualPcKeyboard, TheRingHoldsFifteenKeysAndServiceFiveStores) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  std::vector<uint16_t> read;
  RunAsProgram(machine, [&] {
    int stored = 0;
    for (int i = 0; i < 20; ++i) {
      Registers registers = {};
      registers.ax = 0x0500;
      registers.cx = uint16_t(0x1E61 + i);
      CallInterrupt(0x16, registers);
      if (LowByte(registers.ax) == 0) ++stored;
    }
    EXPECT_EQ(stored, 15);
    for (;;) {
      Registers registers = {};
      registers.ax = 0x0100;
      CallInterrupt(0x16, registers);
      if (registers.flags & ZeroFlag) break;
      uint16_t peeked = registers.ax;
      registers.ax = 0x0000;
      CallInterrupt(0x16, registers);
      EXPECT_EQ(registers.ax, peeked);
      read.push_back(registers.ax);
    }
    Terminate(0);
  });
  ASSERT_EQ(read.size(), 15u);
  EXPECT_EQ(read.front(), 0x1E61);
  EXPECT_EQ(read.back(), 0x1E61 + 14);
}

TEST(VirtualPcKeyboard, ScriptedKeysArriveAtTheirTimeAndAreLogged) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  machine.ScheduleKey(250000, KeyStroke{0x1769, false});
  uint64_t arrivedUs = 0;
  RunAsProgram(machine, [&] {
    Registers registers = {};
    registers.ax = 0x0000;
    CallInterrupt(0x16, registers);
    EXPECT_EQ(registers.ax, 0x1769);
    arrivedUs = machine.NowUs();
    Terminate(0);
  });
  EXPECT_GE(arrivedUs, 250000u);
  EXPECT_LT(arrivedUs, 250100u) << "the wait for a key jumps straight to it";
  EXPECT_EQ(FormatEvent(machine.Events().front()), "250000 key 1769");
}

// A key or a sync at a time past what nanoseconds can count comes never, not at once.
TEST(VirtualPcKeyboard, AKeyBeyondTheEndOfTimeNeverComes) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  machine.ScheduleKey(UINT64_MAX / 1000 + 1, KeyStroke{0x1769, false});
  machine.ScheduleKey(UINT64_MAX, KeyStroke{0x2D78, false});
  machine.RequestSync(UINT64_MAX / 1000 + 2);
  bool arrived = false;
  RunAsProgram(machine, [&] {
    while (machine.NowUs() < 100000) arrived |= PeekWord(0x40, BiosDataOffset::KeyBufferHead) != PeekWord(0x40, BiosDataOffset::KeyBufferTail);
    Terminate(0);
  });
  EXPECT_FALSE(arrived);
  EXPECT_TRUE(machine.Events().empty() || machine.Events().front().kind != TimelineEvent::Kind::Key);
}

TEST(VirtualPcKeyboard, WaitingForAKeyThatCannotComeStopsTheMachine) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  RunResult result = RunAsProgram(machine, [&] {
    Registers registers = {};
    CallInterrupt(0x16, registers);
    ADD_FAILURE() << "a key came from nowhere";
  });
  EXPECT_FALSE(result.ended);
}

// A BIOS takes keys while it waits, and its IRET gives the caller's flags back: a program that
// polls with interrupts off still has them off afterwards, and a key falls due without arriving.
TEST(VirtualPcKeyboard, AKeyboardCallGivesTheCallersInterruptFlagBack) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  machine.ScheduleKey(1000, KeyStroke{0x1769, false});
  bool emptyWhileOff = false, storedOnceOn = false;
  RunAsProgram(machine, [&] {
    DisableInterrupts();
    Registers poll = {};
    poll.ax = 0x0100;
    CallInterrupt(0x16, poll);
    bool pollSawKey = !(poll.flags & ZeroFlag);
    while (machine.NowUs() < 3000) PeekByte(0x40, 0x6C);  // past the key's time, interrupts off
    emptyWhileOff = !pollSawKey && PeekWord(0x40, BiosDataOffset::KeyBufferHead) == PeekWord(0x40, BiosDataOffset::KeyBufferTail);
    EnableInterrupts();
    storedOnceOn = PeekWord(0x40, BiosDataOffset::KeyBufferHead) != PeekWord(0x40, BiosDataOffset::KeyBufferTail);
    Terminate(0);
  });
  EXPECT_TRUE(emptyWhileOff) << "the key arrived with the program's interrupts off";
  EXPECT_TRUE(storedOnceOn) << "the key did not arrive once interrupts were on";
}

TEST(VirtualPcMouse, NoDriverMeansAZeroVector) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  EXPECT_EQ(machine.MemoryWord(0, 0x33 * 4), 0);
  RunAsProgram(machine, [&] {
    EXPECT_EQ(GetInterruptVector(0x33).offset, 0);
    Terminate(0);
  });
}

// Two values of the program's, changed by one run, are as loaded at the start of the next.
TEST(VirtualPcProgramImage, EveryRunStartsWithTheValuesAsLoaded) {
  for (int run = 0; run < 3; ++run) {
    VirtualPc machine(OptionsFor(Adapter::Vga));
    RunAsProgram(machine, [&] {
      EXPECT_EQ(RandomSeed, 0u) << "run " << run;
      EXPECT_EQ(CurrentAttribute, 0x07) << "run " << run;
      RandomSeed = 0xDEADBEEF;
      CurrentAttribute = 0x4E;
      Terminate(0);
    });
  }
}

// A host's write to a value of the program's before any run (a test setting one up, say) is not
// the image the runs start from. (ctest runs this case alone in its process: its run is the first.)
TEST(VirtualPcProgramImage, AWriteBeforeTheFirstRunIsNotTheLoadedImage) {
  RandomSeed = 0x1234;
  VirtualPc machine(OptionsFor(Adapter::Vga));
  uint32_t seenSeed = 1;
  RunAsProgram(machine, [&] {
    seenSeed = RandomSeed;
    Terminate(0);
  });
  EXPECT_EQ(seenSeed, 0u);
}

}  // namespace
