#include "tests/support/machine_run.h"

#include <cstdio>

#include "host/pictures/page_text.h"

namespace {
std::function<void()> currentBody;
void RunCurrentBody() { currentBody(); }
}  // namespace

RunResult RunAsProgram(VirtualPc& machine, const std::function<void()>& body, MachineHost* host) {
  currentBody = body;
  RunResult result = machine.Run(RunCurrentBody, host);
  currentBody = nullptr;
  return result;
}

MachineOptions OptionsFor(Adapter adapter, uint32_t startCentiseconds) {
  MachineOptions options;
  options.adapter = adapter;
  options.startCentiseconds = startCentiseconds;
  return options;
}

std::string PageRow(const VirtualPc& machine, int row) {
  DisplayState display = machine.Display();
  std::string text;
  for (int column = 0; column < display.columns; ++column)
    text.push_back(char(display.page[(row - 1) * display.columns * 2 + column * 2]));
  return text;
}

std::string AttributeRow(const VirtualPc& machine, int row) {
  DisplayState display = machine.Display();
  std::string text;
  for (int column = 0; column < display.columns; ++column) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", display.page[(row - 1) * display.columns * 2 + column * 2 + 1]);
    text += hex;
  }
  return text;
}

std::string MemoryRow(const VirtualPc& machine, uint16_t segment, int row) {
  std::string text;
  for (int column = 0; column < 80; ++column)
    text.push_back(char(machine.MemoryByte(segment, uint16_t((row - 1) * 160 + column * 2))));
  return text;
}

std::string AttributeHex(uint8_t attribute, int cells) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", attribute);
  std::string text;
  for (int i = 0; i < cells; ++i) text += hex;
  return text;
}

void LoadUserCharacterSet(const uint8_t* glyphs) {
  Registers load = {};
  load.ax = 0x1110;
  load.bx = 0x1000;  // 16 bytes a glyph, block 0
  load.cx = 256;
  FarPointer table = TableAddress(glyphs, 256 * 16);
  load.es = table.segment;
  load.bp = table.offset;
  CallInterrupt(0x10, load);
}
