#include "tests/dos/dosbox_machine.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/pictures/page_text.h"
#include "host/run/time_of_day.h"
#include "pc/virtual/dos_clock.h"
#include "tests/support/installed_program.h"
#include "tests/support/read_file.h"
#include "tests/support/temporary_path.h"

namespace {

const uint64_t TickCounts = 65536;
const uint64_t TimerHz = TimerInputHz;  // the BIOS tick's clock, as the virtual PC's
const size_t ShotBytes = 502 * 16;
const size_t ShotHeaderBytes = 16;

bool CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  return in && out.good();
}

void RemoveFolder(const std::string& folder) {
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string path = folder + "/" + name;
      struct stat info;
      if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) RemoveFolder(path);
      else unlink(path.c_str());
    }
    closedir(dir);
  }
  rmdir(folder.c_str());
}

const char* MachineName(Adapter adapter) {
  switch (adapter) {
    case Adapter::Vga: return "vgaonly";  // the plain VGA: 9-dot text cells, as a VGA BIOS sets them
    case Adapter::Ega: return "ega";
    case Adapter::Cga: return "cga";
    case Adapter::Mda: return "hercules";  // DOSBox's monochrome card: mode 7 at B000h
  }
  return "vgaonly";
}

// DOSBox's mapper with three keys and no others: F5 the screenshot, F6 the sound recording, and the
// left Shift for the PC (which ends a hold). The harness's keys go into the BIOS ring instead.
const char MapperFile[] = "hand_scrshot \"key 286\"\nhand_recwave \"key 287\"\nkey_lshift \"key 304\"\n";
const int ScreenshotKey = 286, RecordKey = 287, ShiftKey = 304;
// After the hold has begun (by DOSBox's clock, which the shim moves a little faster than the PC's),
// the screenshot, and Shift to go on: margins far wider than the two clocks ever part.
const uint64_t ScreenshotAfterHoldMs = 400, ShiftAfterHoldMs = 1000;

std::string Configuration(const DosboxRunOptions& options, const std::string& folder) {
  std::ostringstream conf;
  conf << "[sdl]\noutput=surface\nusescancodes=false\nmapperfile=" << folder << "/mapper.map\n"
       << "[dosbox]\nmachine=" << MachineName(options.run.adapter) << "\nmemsize=16\ncaptures=" << folder << "/captures\n"
       << "[render]\nframeskip=0\naspect=false\nscaler=none\n"
       << "[cpu]\ncore=normal\ncputype=386\ncycles=fixed " << options.cycles << "\n"
       << "[mixer]\nnosound=true\nrate=44100\n"
       << "[speaker]\npcspeaker=true\npcrate=44100\ntandy=off\n"
       << "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\nmididevice=none\n"
       << "[dos]\nxms=false\nems=false\numb=false\nkeyboardlayout=none\n"
       << "[autoexec]\nmount c \"" << folder << "\"\nc:\nDOSRUN.COM\nexit\n";
  return conf.str();
}

std::string Instructions(const DosboxRunOptions& options, uint32_t startTick) {
  struct Line {
    uint64_t tick;
    int order;
    std::string text;
  };
  std::vector<Line> lines;
  for (const ScriptedKey& key : options.run.keys) {
    uint64_t tick = TickAtOrAfterUs(key.atUs);
    char code[8];
    std::snprintf(code, sizeof code, "%04X", key.key.biosCode);
    lines.push_back({tick, 0, key.key.ctrlBreak ? "break " + std::to_string(tick)
                                                : "key " + std::to_string(tick) + " " + code});
  }
  for (const auto& shot : options.shots)
    if (shot) lines.push_back({TickAtOrAfterUs(*shot), 1, "shot " + std::to_string(TickAtOrAfterUs(*shot))});
  if (options.pictureUs) lines.push_back({TickAtOrAfterUs(*options.pictureUs), 2, "hold " + std::to_string(TickAtOrAfterUs(*options.pictureUs))});
  if (options.run.untilUs) lines.push_back({TickAtOrAfterUs(*options.run.untilUs), 3, "stop " + std::to_string(TickAtOrAfterUs(*options.run.untilUs))});
  // At one tick as on the virtual PC: the keys arrive, then the page is looked at.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
  std::string text = "start " + std::to_string(startTick) + "\r\n";
  if (options.memoryParagraphs) text += "memory " + std::to_string(*options.memoryParagraphs) + "\r\n";
  if (options.waitForKey) text += "wait\r\n";
  if (options.pictureUs || options.recordSound) text += "mark\r\n";
  for (const Line& line : lines) text += line.text + "\r\n";
  return text;
}

// The page of one shot, with what the BIOS fields say about it.
DosboxPage PageOfShot(const uint8_t* shot, Adapter adapter) {
  DosboxPage page;
  DisplayState& display = page.display;
  display.mode = shot[0];
  display.columns = std::min<int>(shot[1], 80);
  display.rows = std::min<int>(shot[2], 50);
  display.cursorColumn = shot[3] + 1;
  display.cursorRow = shot[4] + 1;
  display.cursorStart = shot[5];
  display.cursorEnd = shot[6];
  display.cursorShown = !(display.cursorStart & 0x20) && (display.cursorStart & 0x1F) <= (display.cursorEnd & 0x1F);
  bool egaOrVga = shot[9] != 0;
  if (shot[8]) display.characterSet = CharacterSet::User;
  else if (!egaOrVga) display.characterSet = adapter == Adapter::Cga ? CharacterSet::Rom8x8 : CharacterSet::Rom8x14;
  else display.characterSet = shot[7] == 8 ? CharacterSet::Rom8x8 : shot[7] == 14 ? CharacterSet::Rom8x14 : CharacterSet::Rom8x16;
  display.glyphHeight = egaOrVga ? shot[7] : adapter == Adapter::Cga ? 8 : 14;
  display.monochrome = display.mode == 7;
  page.bytes.assign(shot + ShotHeaderBytes, shot + ShotHeaderBytes + size_t(display.rows) * display.columns * 2);
  display.page = page.bytes.data();
  return page;
}

}  // namespace

uint64_t TickStartUs(uint64_t tick) { return (tick * TickCounts * 1000000 + TimerHz - 1) / TimerHz; }

uint64_t TickAtOrAfterUs(uint64_t us) {
  uint64_t tick = us * TimerHz / (TickCounts * 1000000);
  while (tick > 0 && TickStartUs(tick - 1) >= us) --tick;
  while (TickStartUs(tick) < us) ++tick;
  return tick;
}

const char NoDosboxMessage[] =
    "DOSBox is not installed: the DOS build is checked in DOSBox (apt-get install dosbox, or "
    "bash tools/install-dependencies.sh); QUORVALE_DOSBOX may name another binary";

std::string FindDosbox() {
  if (const char* named = std::getenv("QUORVALE_DOSBOX")) return access(named, X_OK) == 0 ? named : "";
  return InstalledProgram("dosbox");
}

DosboxRunResult RunInDosbox(const std::string& comFile, const std::string& runnerFile, const std::string& shimFile,
                            const DosboxRunOptions& options) {
  DosboxRunResult result;
  std::string dosbox = FindDosbox();
  if (dosbox.empty()) {
    result.problem = NoDosboxMessage;
    return result;
  }
  std::string folder = options.keepFolder;
  if (folder.empty()) {
    std::string pattern = TemporaryPath("quorvale-dosbox-XXXXXX");
    if (!mkdtemp(pattern.data())) {
      result.problem = "no folder for the run";
      return result;
    }
    folder = pattern;
  } else {
    mkdir(folder.c_str(), 0755);
    for (const char* stale : {"PAGES.BIN", "RESULT.TXT"}) unlink((folder + "/" + stale).c_str());
  }
  mkdir((folder + "/captures").c_str(), 0755);
  struct Cleanup {
    std::string folder;
    bool keep;
    ~Cleanup() {
      if (!keep) RemoveFolder(folder);
    }
  } cleanup{folder, !options.keepFolder.empty()};
  if (cleanup.keep) result.folder = folder;

  if (!CopyFile(comFile, folder + "/QUORVALE.COM") || !CopyFile(runnerFile, folder + "/DOSRUN.COM")) {
    result.problem = "cannot copy " + comFile + " and " + runnerFile + " into " + folder;
    return result;
  }
  uint32_t startTick = FirstTickAtCentiseconds(options.run.startCentiseconds.value_or(LocalCentiseconds()));
  std::ofstream(folder + "/RUN.TXT", std::ios::binary) << Instructions(options, startTick);
  std::ofstream(folder + "/dosbox.conf", std::ios::binary) << Configuration(options, folder);
  std::ofstream(folder + "/mapper.map", std::ios::binary) << MapperFile;
  std::string pushedKeys;
  if (options.recordSound) pushedKeys += std::to_string(RecordKey) + "@0 ";
  if (options.pictureUs) {
    uint64_t holdMs = TickStartUs(TickAtOrAfterUs(*options.pictureUs)) / 1000;
    pushedKeys += std::to_string(ScreenshotKey) + "@" + std::to_string(holdMs + ScreenshotAfterHoldMs) + " " +
                  std::to_string(ShiftKey) + "@" + std::to_string(holdMs + ShiftAfterHoldMs) + " ";
  }

  auto started = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) {
    result.problem = "fork failed";
    return result;
  }
  if (child == 0) {
    setpgid(0, 0);
    int log = open((folder + "/dosbox.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int nothing = open("/dev/null", O_RDONLY);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    if (nothing >= 0) dup2(nothing, 0);
    if (!options.window) {
      setenv("HOME", folder.c_str(), 1);  // DOSBox's own settings folder goes there, not into the user's
      setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!options.realTime) setenv("LD_PRELOAD", shimFile.c_str(), 1);
    if (!pushedKeys.empty()) {
      setenv("QUORVALE_SHIM_MARK", (folder + "/STARTED.FLG").c_str(), 1);
      setenv("QUORVALE_SHIM_KEYS", pushedKeys.c_str(), 1);
    }
    std::string conf = folder + "/dosbox.conf";
    execl(dosbox.c_str(), dosbox.c_str(), "-conf", conf.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(child, child);
  int status = 0;
  rusage usage = {};
  bool ended = false;
  while (!ended) {
    pid_t done = wait4(child, &status, WNOHANG, &usage);
    if (done == child) {
      ended = true;
      break;
    }
    if (std::chrono::steady_clock::now() - started > std::chrono::seconds(options.timeoutSeconds)) break;
    if (options.whileRunning)
      options.whileRunning(child, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!ended) {
    kill(-child, SIGKILL);
    wait4(child, &status, 0, &usage);
    result.problem = "DOSBox did not end within " + std::to_string(options.timeoutSeconds) + " s (killed)";
    return result;
  }
  result.dosboxCpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;

  std::string report = ReadFile(folder + "/RESULT.TXT");
  if (report.empty()) {
    result.problem = "DOSBox ended without a result from DOSRUN.COM (see its log: " + ReadFile(folder + "/dosbox.log").substr(0, 400) + ")";
    return result;
  }
  if (report.rfind("error ", 0) == 0) {
    result.problem = "DOSRUN.COM: " + report.substr(6, report.find('\r') - 6);
    return result;
  }
  if (std::sscanf(report.c_str(), "exit %d %d", &result.exitCode, &result.exitType) != 2) {
    result.problem = "DOSRUN.COM wrote an unreadable RESULT.TXT: " + report;
    return result;
  }
  result.vectorsSame = report.find("vectors same") != std::string::npos;
  if (DIR* captures = opendir((folder + "/captures").c_str())) {
    while (dirent* entry = readdir(captures))
      if (entry->d_name[0] != '.') result.captures.push_back(folder + "/captures/" + entry->d_name);
    closedir(captures);
    std::sort(result.captures.begin(), result.captures.end());
  }

  std::string pages = ReadFile(folder + "/PAGES.BIN");
  size_t taken = pages.size() / ShotBytes;
  if (taken == 0 || pages.size() % ShotBytes != 0) {
    result.problem = "DOSRUN.COM wrote no pages";
    return result;
  }
  const uint8_t* shots = reinterpret_cast<const uint8_t*>(pages.data());
  // The timed shots came in time order, the page after the end last; a moment the run did not reach
  // shows the page as the program left it.
  std::vector<size_t> order(options.shots.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto tickOf = [&](size_t i) { return options.shots[i] ? TickAtOrAfterUs(*options.shots[i]) : UINT64_MAX; };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return tickOf(a) < tickOf(b); });
  result.pages.resize(options.shots.size());
  size_t timed = 0;
  for (size_t i : order) {
    size_t shot = options.shots[i] && timed < taken - 1 ? timed++ : taken - 1;
    result.pages[i] = PageOfShot(shots + shot * ShotBytes, options.run.adapter);
  }
  return result;
}

std::string FormatDosboxPage(const DosboxPage& page) {
  DisplayState display = page.display;
  display.page = page.bytes.data();
  return FormatPageText(display);
}
