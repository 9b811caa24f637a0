// The screen toolkit on each adapter: writes, centring, cursor shapes, line modes, the region scroll.
#include <gtest/gtest.h>

#include "console/console.h"
#include "tests/support/machine_run.h"
#include "tests/support/machine_trace.h"
#include "toolkit/toolkit.h"

namespace {

void StartUp() {
  ConsoleStartUp();
  ToolkitStartUp();
}

TEST(ToolkitWrites, PutTextGoesOnAtColumnOneOfTheNextRowAndLeavesTheCursor) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  RunAsProgram(machine, [&] {
    StartUp();
    PutText(78, 3, MakeAttribute(14, 1), TextOf("abcde"));
    Terminate(0);
  });
  EXPECT_EQ(PageRow(machine, 3).substr(77), "abc");
  EXPECT_EQ(PageRow(machine, 4).substr(0, 3), "de ");
  EXPECT_EQ(AttributeRow(machine, 3).substr(154), "1E1E1E");
  EXPECT_EQ(AttributeRow(machine, 4).substr(0, 6), "1E1E07");
  EXPECT_EQ(machine.Display().cursorColumn, 1);
  EXPECT_EQ(machine.Display().cursorRow, 1);
}

TEST(ToolkitWrites, PutCharsKeepsTheAttributes) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  RunAsProgram(machine, [&] {
    StartUp();
    PutText(10, 5, 0x4F, TextOf("....."));
    PutChars(11, 5, TextOf("xyz"));
    Terminate(0);
  });
  EXPECT_EQ(PageRow(machine, 5).substr(9, 5), ".xyz.");
  EXPECT_EQ(AttributeRow(machine, 5).substr(18, 10), AttributeHex(0x4F, 5));
}

TEST(ToolkitWrites, MakeAttributeKeepsTheLowEightBits) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  RunAsProgram(machine, [&] {
    EXPECT_EQ(MakeAttribute(7, 0), 0x07);
    EXPECT_EQ(MakeAttribute(15, 1), 0x1F);
    EXPECT_EQ(MakeAttribute(8, 16), 0x08);
    EXPECT_EQ(MakeAttribute(3, 15), 0xF3);
    Terminate(0);
  });
}

TEST(ToolkitWrites, PutTextCentredStartsAtFortyLessHalfTheLength) {
  struct Case {
    int length, firstColumn;
  };
  const Case cases[] = {{45, 18}, {1, 40}, {2, 39}, {79, 1}, {80, 1}, {100, 1}};
  for (const Case& c : cases) {
    VirtualPc machine(OptionsFor(Adapter::Vga));
    std::string text(size_t(c.length), 'q');
    RunAsProgram(machine, [&] {
      StartUp();
      PutTextCentred(1, 7, 0, CountedText{text.data(), uint8_t(c.length)});
      Terminate(0);
    });
    std::string row = PageRow(machine, 1);
    int shown = std::min(c.length, 80);
    EXPECT_EQ(int(row.find('q')) + 1, c.firstColumn) << c.length;
    EXPECT_EQ(int(std::count(row.begin(), row.end(), 'q')), shown) << c.length;
    EXPECT_EQ(PageRow(machine, 2), std::string(80, ' ')) << "cut to 80 characters: " << c.length;
  }
}

TEST(ToolkitCursor, ShapesFollowTheTextSegment) {
  struct Case {
    Adapter adapter;
    uint8_t shownStart, shownEnd;
  };
  const Case cases[] = {{Adapter::Vga, 6, 7}, {Adapter::Cga, 6, 7}, {Adapter::Mda, 12, 13}};
  for (const Case& c : cases) {
    VirtualPc machine(OptionsFor(c.adapter));
    bool hidden = false;
    RunAsProgram(machine, [&] {
      StartUp();
      HideCursor();
      DisplayState display = machine.Display();
      hidden = !display.cursorShown && display.cursorStart == 14 && display.cursorEnd == 0;
      PlaceCursor(80, 25);
      ShowCursor();
      Terminate(0);
    });
    EXPECT_TRUE(hidden);
    DisplayState display = machine.Display();
    EXPECT_TRUE(display.cursorShown);
    EXPECT_EQ(display.cursorStart, c.shownStart);
    EXPECT_EQ(display.cursorEnd, c.shownEnd);
    EXPECT_EQ(display.cursorColumn, 80);
    EXPECT_EQ(display.cursorRow, 25);
  }
}

TEST(ToolkitStartUp, PicksTheSegmentAndSnowByAdapter) {
  struct Case {
    Adapter adapter;
    uint16_t segment;
    uint8_t snow, egaOrVga;
  };
  const Case cases[] = {{Adapter::Vga, 0xB800, 0, 1}, {Adapter::Ega, 0xB800, 0, 1}, {Adapter::Cga, 0xB800, 1, 0},
                        {Adapter::Mda, 0xB000, 0, 0}};
  for (const Case& c : cases) {
    VirtualPc machine(OptionsFor(c.adapter));
    RunAsProgram(machine, [&] {
      StartUp();
      EXPECT_EQ(ToolkitSegment, c.segment);
      EXPECT_EQ(SnowFlag, c.snow);
      EXPECT_EQ(AdapterIsEgaOrVga, c.egaOrVga);
      EXPECT_EQ(ToolkitErrorReporting, 0);
      Terminate(0);
    });
    EXPECT_EQ(machine.Display().mode, c.adapter == Adapter::Mda ? 7 : 3);
  }
}

TEST(ToolkitStartUp, ResetsTheMouseDriverOnlyWhenOneIsInstalled) {
  for (bool installed : {false, true}) {
    MachineOptions options = OptionsFor(Adapter::Vga);
    options.mouseInstalled = installed;
    VirtualPc machine(options);
    MachineTrace trace;
    machine.Observe(&trace);
    RunAsProgram(machine, [&] {
      StartUp();
      Terminate(0);
    });
    EXPECT_EQ(trace.mouseResets, installed ? 1 : 0);
  }
}

TEST(ToolkitSnow, OnCgaEveryCellWaitsForTheBeamToBlank) {
  uint64_t costNs[2];
  int index = 0;
  for (Adapter adapter : {Adapter::Vga, Adapter::Cga}) {
    VirtualPc machine(OptionsFor(adapter));
    RunAsProgram(machine, [&] {
      StartUp();
      uint64_t before = machine.NowNs();
      PutText(1, 1, 0x07, TextOf("0123456789012345678901234567890123456789"));
      costNs[index++] = machine.NowNs() - before;
      Terminate(0);
    });
    EXPECT_EQ(PageRow(machine, 1).substr(0, 10), "0123456789");
  }
  EXPECT_GT(costNs[1], costNs[0] * 5) << "VGA " << costNs[0] << " ns, CGA " << costNs[1] << " ns";
}

// The beam's moments a write may go at: in a vertical retrace at once; otherwise as the next
// horizontal blank begins, so one that arrives in a blank waits for the next.
TEST(ToolkitSnow, AWriteGoesInTheRetraceOrAsABlankBegins) {
  struct Moment {
    const char* name;
    uint8_t waitFor;  // status bits (of 09h) that must show before the write is asked for
    uint64_t mostNs, leastNs;
  };
  const uint64_t LineNs = 16688154 / 262;  // the CGA's line
  const Moment moments[] = {
      {"in the vertical retrace", 0x09, 30000, 0},
      {"in a horizontal blank", 0x01, LineNs + 30000, LineNs / 2},
  };
  for (const Moment& m : moments) {
    VirtualPc machine(OptionsFor(Adapter::Cga));
    uint64_t costNs = 0;
    RunAsProgram(machine, [&] {
      StartUp();
      while (PortIn(0x3DA) & 0x09) {
      }
      while ((PortIn(0x3DA) & 0x09) != m.waitFor) {
      }
      uint64_t before = machine.NowNs();
      PutText(1, 1, 0x07, TextOf("A"));
      costNs = machine.NowNs() - before;
      Terminate(0);
    });
    EXPECT_LE(costNs, m.mostNs) << m.name;
    EXPECT_GE(costNs, m.leastNs) << m.name;
  }
}

TEST(ToolkitLineModes, TallModeByAdapterAndBack) {
  struct Case {
    Adapter adapter;
    int tallRows;
    uint8_t error;
    CharacterSet tallSet;
  };
  const Case cases[] = {{Adapter::Vga, 50, 0, CharacterSet::Rom8x8},
                        {Adapter::Ega, 43, 0, CharacterSet::Rom8x8},
                        {Adapter::Cga, 25, ToolkitErrorNoTallMode, CharacterSet::Rom8x8},
                        {Adapter::Mda, 25, ToolkitErrorNoTallMode, CharacterSet::Rom8x14}};
  for (const Case& c : cases) {
    VirtualPc machine(OptionsFor(c.adapter));
    RunAsProgram(machine, [&] {
      StartUp();
      SetTallMode();
      EXPECT_EQ(machine.Display().rows, c.tallRows);
      EXPECT_EQ(machine.Display().characterSet, c.tallSet);
      EXPECT_EQ(ToolkitLastError, c.error);
      EXPECT_EQ(CurrentMode & TallFontFlag, c.tallRows > 25 ? TallFontFlag : 0);
      SetNormalMode();
      EXPECT_EQ(machine.Display().rows, 25);
      EXPECT_EQ(CurrentMode, c.adapter == Adapter::Mda ? 7 : 3);
      Terminate(0);
    });
  }
}

// Fills the page with a row's number as its characters, in attribute 10h + row.
void FillRows() {
  for (uint8_t row = 1; row <= 25; ++row) {
    std::string text(80, char('A' + row - 1));
    PutText(1, row, uint8_t(0x10 + row), CountedText{text.data(), 80});
  }
}

TEST(ToolkitScrollRegion, TheExitWipesCallsBlankOneRowsCharactersOnly) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  RunAsProgram(machine, [&] {
    StartUp();
    FillRows();
    for (uint8_t i = 1; i <= 24; ++i) {
      ScrollRegion(0, 1, 25, 80, uint8_t(25 - i));
      EXPECT_EQ(ToolkitLastError, ToolkitErrorNoMemory) << "no heap for the move";
      for (int row = 1; row <= 25; ++row) {
        bool blanked = row >= 25 - i && row <= 24;
        EXPECT_EQ(PageRow(machine, row), std::string(80, blanked ? ' ' : char('A' + row - 1))) << "step " << int(i) << " row " << row;
        EXPECT_EQ(AttributeRow(machine, row), AttributeHex(uint8_t(0x10 + row), 80)) << "step " << int(i) << " row " << row;
      }
    }
    Terminate(0);
  });
}

TEST(ToolkitScrollRegion, WithABufferTheBlockMovesUpAndItsLastRowIsBlanked) {
  VirtualPc machine(OptionsFor(Adapter::Vga));
  RunAsProgram(machine, [&] {
    StartUp();
    FillRows();
    ToolkitFreeHeapBytes = 4000;
    ScrollRegion(0, 11, 3, 20, 6);  // rows 4-6 of columns 11-20 up to row 3
    EXPECT_EQ(ToolkitLastError, 0);
    ToolkitFreeHeapBytes = 10;
    ScrollRegion(0, 1, 20, 80, 22);  // a block too large for what is free
    EXPECT_EQ(ToolkitLastError, ToolkitErrorNoMemory);
    Terminate(0);
  });
  EXPECT_EQ(PageRow(machine, 3), std::string(10, 'C') + std::string(10, 'D') + std::string(60, 'C'));
  EXPECT_EQ(PageRow(machine, 5), std::string(10, 'E') + std::string(10, 'F') + std::string(60, 'E'));
  EXPECT_EQ(PageRow(machine, 6), std::string(10, 'F') + std::string(10, ' ') + std::string(60, 'F'));
  EXPECT_EQ(AttributeRow(machine, 3).substr(20, 20), AttributeHex(0x14, 10)) << "attributes move with the characters";
  EXPECT_EQ(PageRow(machine, 21), std::string(80, 'U')) << "nothing moved without a buffer";
  EXPECT_EQ(PageRow(machine, 22), std::string(80, ' '));
}

}  // namespace
