// Run inside a real terminal by the graphics tests: draws the advertisement's title screen after
// the reveal with a picture encoder, and then its next status change, for the test to read back from
// the terminal's window.
//   graphics_test_program kitty|sixel FOLDER
// It takes the text area from the terminal's own size (rows, columns and pixels), writes the title's
// picture and then FOLDER/title (what it drew: the area, the virtual time, the bytes); once
// FOLDER/next exists, the status change and FOLDER/status; once FOLDER/finish exists, what the
// encoder sends on the way out, and it ends. It waits at most a minute for each.
//   graphics_test_program size FILE PROGRAM ARGUMENT...
// writes the terminal's grid and pixels as the pty holds them to FILE (columns, rows, width,
// height) and then runs PROGRAM in its place: quorvale, whose picture the test then reads back.
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "host/graphics/picture_encoder.h"
#include "title_displays.h"

namespace {

void WriteAll(const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data() + at, bytes.size() - at);
    if (n <= 0) return;
    at += size_t(n);
  }
}

bool WaitForFile(const std::string& path) {
  for (int waited = 0; waited < 60000; waited += 20) {
    if (access(path.c_str(), F_OK) == 0) return true;
    usleep(20000);
  }
  return false;
}

void Report(const std::string& path, const TextArea& area, const HeldDisplay& shown, size_t bytes) {
  std::ofstream(path + ".part") << area.columns << " " << area.rows << " " << area.cellWidth << " "
                                << area.cellHeight << " " << shown.atUs << " " << bytes << "\n";
  std::rename((path + ".part").c_str(), path.c_str());
}

}  // namespace

// The text area quorvale will find, for the test, before quorvale runs in this process.
int WriteSizeAndRun(char** argv) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 1;
  std::string path = argv[2];
  std::ofstream(path + ".part") << size.ws_col << " " << size.ws_row << " " << size.ws_xpixel << " " << size.ws_ypixel
                                << "\n";
  std::rename((path + ".part").c_str(), path.c_str());
  execv(argv[3], argv + 3);
  std::perror("graphics_test_program: exec");
  return 127;
}

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "size") == 0) return WriteSizeAndRun(argv);
  if (argc != 3 || (std::strcmp(argv[1], "kitty") != 0 && std::strcmp(argv[1], "sixel") != 0)) {
    std::fprintf(stderr, "usage: graphics_test_program kitty|sixel FOLDER\n");
    return 2;
  }
  std::string folder = argv[2];
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
    std::fprintf(stderr, "graphics_test_program: standard output is no terminal\n");
    return 1;
  }
  TextArea area = TextAreaOf(size.ws_col, size.ws_row, 0, 0, size.ws_xpixel, size.ws_ypixel);
  termios saved{}, quiet{};
  tcgetattr(STDIN_FILENO, &saved);
  quiet = saved;
  quiet.c_lflag &= tcflag_t(~(ECHO | ICANON));
  tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  WriteAll("\x1b[?25l");

  std::unique_ptr<PictureEncoder> encoder = std::strcmp(argv[1], "kitty") == 0 ? MakeKittyEncoder() : MakeSixelEncoder();
  TitleRun run = RunTitle(1);
  encoder->SetTextArea(area, 0);
  std::string bytes = encoder->Frame(run.title.Display(), run.title.atUs * 1000);
  WriteAll(bytes);
  Report(folder + "/title", area, run.title, bytes.size());
  if (WaitForFile(folder + "/next") && !run.statusChanges.empty()) {
    const HeldDisplay& status = run.statusChanges.front();
    bytes = encoder->Frame(status.Display(), status.atUs * 1000);
    WriteAll(bytes);
    Report(folder + "/status", area, status, bytes.size());
    WaitForFile(folder + "/finish");
  }
  WriteAll(encoder->Finish() + "\x1b[?25h");
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return 0;
}
