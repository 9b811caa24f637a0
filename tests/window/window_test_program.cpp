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
#include "tests/support/stand_in_program.h"

namespace {

std::string mode;
std::FILE* keyLog = nullptr;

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
    uint16_t word = WaitForKeyWord();
    LogKey(word);
    if (word == 0x1071) Terminate(0);
  }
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
