// A stand-in for the advertisement, run in the window as quorvale runs the real one, so that the
// tests see the window's keys and sound whatever the advertisement does. QUORVALE_TEST_PROGRAM
// chooses what it does:
//   keys    all 256 character codes, a row of colours, blinking cells and the cursor; each key's
//           BIOS word is written as four hex digits and a newline to the file QUORVALE_TEST_KEY_LOG
//           names; q ends it with 0, Ctrl-Break with 255
//   clicks  five clicks of 20 ms at 500 Hz, 30 ms apart, then a short wait and the end
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "host/launcher/launcher_main.h"
#include "pc/machine.h"

namespace {

std::string mode;
std::FILE* keyLog = nullptr;

void PutCell(int column, int row, uint8_t code, uint8_t attribute) {  // from 1
  PokeWord(0xB800, uint16_t((row - 1) * 160 + (column - 1) * 2), uint16_t(attribute << 8 | code));
}

void PutText(int column, int row, const char* text, uint8_t attribute) {
  for (int i = 0; text[i]; ++i) PutCell(column + i, row, uint8_t(text[i]), attribute);
}

void LogKey(uint16_t word) {
  if (!keyLog) return;
  std::fprintf(keyLog, "%04X\n", word);
  std::fflush(keyLog);
}

void KeysProgram() {
  ClearScreen();
  PutText(1, 1, "keys:", 0x0F);
  for (int code = 0; code < 256; ++code) PutCell(1 + code % 16, 3 + code / 16, uint8_t(code), 0x07);
  for (int colour = 0; colour < 16; ++colour) PutCell(1 + colour, 20, 'A', uint8_t(colour | (15 - colour) << 4));
  PutText(20, 20, "blink", 0x8E);
  MoveCursor(1, 22);
  for (;;) {
    while (!KeyWaiting()) {
    }
    Registers r = {};
    r.ax = 0x0100;  // the word waiting, left in the buffer
    CallInterrupt(0x16, r);
    uint16_t word = r.ax;
    if (ReadKeyCode() == 0) ReadKeyCode();  // Ctrl-Break ends the program here
    LogKey(word);
    if (word == 0x1071) Terminate(0);
  }
}

void ClicksProgram() {
  ClearScreen();
  PutText(1, 1, "clicks", 0x07);
  for (int i = 0; i < 5; ++i) {
    ToneOn(500);
    WaitMs(20);
    ToneOff();
    WaitMs(30);
  }
  WaitMs(400);
  Terminate(0);
}

void TestProgramEntry() {
  ConsoleStartUp();
  if (mode == "clicks") ClicksProgram();
  else KeysProgram();
}

}  // namespace

int main(int argc, char** argv) {
  const char* chosen = std::getenv("QUORVALE_TEST_PROGRAM");
  mode = chosen ? chosen : "keys";
  if (const char* path = std::getenv("QUORVALE_TEST_KEY_LOG")) keyLog = std::fopen(path, "a");
  int status = LauncherMain(argc, argv, TestProgramEntry);
  if (keyLog) std::fclose(keyLog);
  return status;
}
