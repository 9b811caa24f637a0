// A stand-in for the advertisement, run by the terminal front end as quorvale runs the real one, so
// that the tests can see each part of the front end at work whatever the advertisement draws yet.
// QUORVALE_TEST_PROGRAM chooses what it does:
//   keys    all 256 character codes on rows 3-18 (row 3 + code / 16, column 1 + code % 16), a row
//           of colours, blinking cells (column 20) and reverse ones (column 30) on row 20, then every
//           key's BIOS word in hex on row 22 on;
//           q ends it with 0, Ctrl-C (Ctrl-Break) with "^C" and 255
//   clicks  five clicks of 20 ms at 500 Hz, 30 ms apart, then a short wait and the end
//   tall    the 50-row mode with each row numbered, until a key; then 25 rows again until a key
//   crash   draws a row, then aborts
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "host/launcher/launcher_main.h"
#include "pc/machine.h"
#include "tests/support/stand_in_program.h"

namespace {

std::string mode;

void WriteWord(uint16_t word) {
  static const char Hex[] = "0123456789ABCDEF";
  static char text[5];
  for (int i = 0; i < 4; ++i) text[i] = Hex[(word >> (12 - 4 * i)) & 15];
  text[4] = ' ';
  WriteText(CountedText{text, 5});
}

void HideCursor() {
  Registers r = {};
  r.ax = 0x0100;
  r.cx = 0x2000;
  CallInterrupt(0x10, r);
}

void KeysProgram() {
  ClearScreen();
  PutText(1, 1, "keys:", 0x0F);
  for (int code = 0; code < 256; ++code) PutCell(1 + code % 16, 3 + code / 16, uint8_t(code), 0x07);
  for (int colour = 0; colour < 16; ++colour) PutCell(1 + colour, 20, 'A', uint8_t(colour));
  PutText(20, 20, "blink", 0x8E);
  PutText(30, 20, "rev", 0x70);
  MoveCursor(1, 22);
  for (;;) {
    uint16_t word = WaitForKeyWord();
    WriteWord(word);
    if (word == 0x1071) Terminate(0);
  }
}

void TallProgram() {
  ClearScreen();
  SetTextMode(uint16_t(0x0003 | TallFontFlag));
  HideCursor();
  for (int row = 1; row <= 50; ++row) {
    char text[16];
    text[0] = 'r';
    text[1] = 'o';
    text[2] = 'w';
    text[3] = ' ';
    text[4] = char('0' + row / 10);
    text[5] = char('0' + row % 10);
    text[6] = 0;
    PutText(1, row, text, 0x1F);
  }
  WaitForKeyWord();
  SetTextMode(0x0003);
  HideCursor();
  PutText(1, 1, "back to 25 rows", 0x07);
  WaitForKeyWord();
  Terminate(0);
}

void CrashProgram() {
  ClearScreen();
  PutText(1, 1, "about to crash", 0x07);
  WaitMs(300);
  std::abort();
}

void TestProgramEntry() {
  ConsoleStartUp();
  if (mode == "clicks") ClicksProgram();
  else if (mode == "tall") TallProgram();
  else if (mode == "crash") CrashProgram();
  else KeysProgram();
}

}  // namespace

int main(int argc, char** argv) {
  const char* chosen = std::getenv("QUORVALE_TEST_PROGRAM");
  mode = chosen ? chosen : "keys";
  return LauncherMain(argc, argv, TestProgramEntry);
}
