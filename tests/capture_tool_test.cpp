// The capture tool as a person runs it: options and its usage, errors, the text page and the event
// log, standard output that cannot be written or does not block, files that cannot be written, files
// replaced only by whole ones.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "host/capture/capture_options.h"
#include "host/keys/key_names.h"
#include "tests/support/read_file.h"
#include "tests/support/usage_text.h"

extern char** environ;

namespace {

struct Outcome {
  int status;
  std::string output, errors;
};

Outcome Capture(const std::string& arguments) {
  // Each test runs as a process of its own, side by side with the others: a file of its own.
  static int calls = 0;
  std::string errorsPath = testing::TempDir() + "capture_errors_" + std::to_string(getpid()) + "_" + std::to_string(++calls) + ".txt";
  std::string command = std::string(CAPTURE_TOOL) + " " + arguments + " 2>" + errorsPath;
  Outcome outcome;
  std::FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, got);
  int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.errors = ReadFile(errorsPath);
  return outcome;
}

TEST(CaptureTool, BadOptionsGetOneLineNamingThemAndStatusTwo) {
  const char* cases[][2] = {
      {"--keys \"1s sesame\"", "'sesame'"},
      {"--keys \"1x\"", "'1x'"},
      {"--text 4=page.txt", "--text '4=page.txt'"},
      {"--png soon=a.png", "--png 'soon=a.png'"},
      {"--adapter hercules", "--adapter 'hercules'"},
      {"--until forever", "--until 'forever'"},
      {"--time 25:00:00.00", "--time '25:00:00.00'"},
      {"--frobnicate", "'--frobnicate'"},
      {"--keys", "--keys needs a value"},
  };
  for (auto& c : cases) {
    Outcome outcome = Capture("--events - " + std::string(c[0]));
    EXPECT_EQ(outcome.status, 2) << c[0];
    EXPECT_NE(outcome.errors.find(c[1]), std::string::npos) << c[0] << ": " << outcome.errors;
    EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << c[0];
    EXPECT_EQ(outcome.output, "") << "the machine never started: " << c[0];
  }
}

TEST(CaptureTool, WritesThePageAsTextWithItsHeaderAndTheEventLog) {
  std::string page = testing::TempDir() + "capture_page_" + std::to_string(getpid()) + ".txt";
  Outcome outcome = Capture("--time 12:00:00.00 --keys \"9s x\" --text exit=" + page + " --events -");
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  std::string text = ReadFile(page);
  std::istringstream lines(text);
  std::string header;
  std::getline(lines, header);
  EXPECT_EQ(header.rfind("mode=3 rows=25 cursor=", 0), 0u) << header;
  int rows = 0;
  for (std::string line; std::getline(lines, line);) ++rows;
  EXPECT_EQ(rows, 50) << "25 rows of characters, 25 of attributes";
  EXPECT_NE(outcome.output.find(" exit 0\n"), std::string::npos) << outcome.output;
}

TEST(CaptureTool, StopsAtUntilWhenTheProgramRunsOn) {
  // Without a key the advertisement waits; the capture ends at --until with its own status. A run
  // that ends by itself (status 0) is the fault this looks for.
  Outcome outcome = Capture("--until 2s --keys \"\"");
  EXPECT_EQ(outcome.status, 124) << "124: stopped at --until; 0: the program ended without waiting for a key";
  EXPECT_NE(outcome.errors.find("stopped at 2.0"), std::string::npos) << outcome.errors;
}

// What the run never reaches is named on stderr: keys after the program's end or after --until,
// and pages and recordings later than where --until stopped the machine.
TEST(CaptureTool, SaysWhatComesTooLate) {
  struct LateCase {
    std::string arguments;
    std::vector<std::string> said;
  };
  const LateCase cases[] = {
      {"--keys \"5s x 7s i esc\"",
       {"the key 'i' at 12.000s is never pressed: the program ended", "the key 'esc' at 12.000s is never pressed"}},
      {"--until 3s --keys \"2s 2s I\"", {"the key 'I' at 4.000s is never pressed: --until stopped the machine"}},
      {"--until 3s --keys \"\" --text 5s=/dev/null",
       {"the --text at 5.000s (/dev/null) is taken at 3.000s: --until stopped the machine at 3.000s"}},
      {"--until 3s --keys \"\" --png 3.5s=/dev/null",
       {"the --png at 3.500s (/dev/null) is taken at 3.000s: --until stopped the machine at 3.000s"}},
      {"--until 3s --keys \"\" --wav 1s-4s=/dev/null",
       {"the --wav to 4.000s (/dev/null) ends at 3.000s: --until stopped the machine at 3.000s"}},
      {"--keys \"5s x\"", {}},
      {"--keys \"5s x\" --text 30s=/dev/null", {}},  // after the program's end: the page it left
  };
  for (const LateCase& c : cases) {
    Outcome outcome = Capture("--time 12:00:00.00 " + c.arguments);
    size_t lines = std::count(outcome.errors.begin(), outcome.errors.end(), '\n');
    size_t expectedLines = c.said.size() + (c.arguments.find("--until") != std::string::npos ? 1 : 0);
    EXPECT_EQ(lines, expectedLines) << c.arguments << ": " << outcome.errors;
    for (const std::string& said : c.said)
      EXPECT_NE(outcome.errors.find(said), std::string::npos) << c.arguments << ": " << outcome.errors;
  }
}

// A page or the events that standard output does not take is a failure to say, as for a file.
TEST(CaptureTool, AFailedWriteToStandardOutputIsStatusTwo) {
  const char* cases[] = {
      "--keys \"5s x\" --text exit=- >/dev/full",
      "--keys \"5s x\" --events - >/dev/full",
      "--keys \"5s x\" --text 1s=- --text exit=- >&-",
      "--keys \"5s x\" --events - >&-",
      "--help >/dev/full",
      "--version >/dev/full",
  };
  for (const char* c : cases) {
    Outcome outcome = Capture(c);
    EXPECT_EQ(outcome.status, 2) << c;
    EXPECT_EQ(outcome.errors.rfind("quorvale-capture: cannot write standard output: ", 0), 0u) << c << ": "
                                                                                              << outcome.errors;
    EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << c << ": " << outcome.errors;
  }
}

// Standard output left non-blocking by whoever shares the pipe, and read only once it is full: the
// pages wait for room and arrive whole, as through a pipe that blocks.
TEST(CaptureTool, AStandardOutputThatDoesNotBlockGetsEveryByte) {
  std::vector<std::string> arguments = {CAPTURE_TOOL, "--keys", "5s x"};
  std::string shell = "--keys \"5s x\"";
  for (int tenth = 1; tenth <= 40; ++tenth) {  // some 160 KB of pages, more than a pipe holds
    arguments.insert(arguments.end(), {"--text", std::to_string(tenth * 100) + "ms=-"});
    shell += " --text " + std::to_string(tenth * 100) + "ms=-";
  }
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, CAPTURE_TOOL, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  usleep(300000);  // the pipe fills meanwhile
  std::string output;
  char buffer[65536];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) output.append(buffer, size_t(got));
  close(ends[0]);
  int status;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Outcome blocking = Capture(shell);
  ASSERT_EQ(blocking.status, 0) << blocking.errors;
  EXPECT_GT(blocking.output.size(), 65536u);
  EXPECT_TRUE(output == blocking.output) << output.size() << " bytes, where a blocking pipe gets "
                                         << blocking.output.size();
}

// A folder of its own for a test's files, empty.
std::string EmptyFolder(const std::string& name) {
  std::string folder = testing::TempDir() + "capture_" + name + "_" + std::to_string(getpid());
  std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
  return folder;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* listing = opendir(folder.c_str())) {
    while (dirent* entry = readdir(listing))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    closedir(listing);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What cannot be written, or would be written twice into one file, is said before the machine starts
// (which would write the page at 0 s to standard output).
TEST(CaptureTool, OutputsThatCannotBeWrittenAreRefusedBeforeTheRun) {
  std::string folder = EmptyFolder("refused");
  const char* cases[][2] = {
      {"--events \"\"", "--events '': no file name"},
      {"--text 1s=", "--text '1s=': no file name"},
      {"--png exit=", "--png 'exit=': no file name"},
      {"--png exit=-", "--png 'exit=-': standard output takes text only"},
      {"--gif -", "--gif '-': standard output takes text only"},
      {"--gif 0s-4s={dir}/x --gif 4.5s-5s={dir}/x", "{dir}/x is named by --gif and by --gif"},
      {"--png exit={dir}/x --text exit={dir}/x", "{dir}/x is named by --png and by --text"},
      {"--events {dir}/x --wav {dir}/./x", "{dir}/./x is named by --events and by --wav"},
      {"--text exit=/nonexistent-folder/p.txt", "cannot write /nonexistent-folder/p.txt: No such file or directory"},
      {"--png 1s=/nonexistent-folder/a.png", "cannot write /nonexistent-folder/a.png: No such file or directory"},
      {"--events /nonexistent-folder/e", "cannot write /nonexistent-folder/e: No such file or directory"},
      {"--wav /nonexistent-folder/a.wav", "cannot write /nonexistent-folder/a.wav: No such file or directory"},
      {"--mp4 /nonexistent-folder/a.mp4", "cannot write /nonexistent-folder/a.mp4: No such file or directory"},
      {"--gif {dir}", "cannot write {dir}: Is a directory"},
  };
  for (auto& c : cases) {
    std::string arguments = c[0], said = c[1];
    for (std::string* text : {&arguments, &said})
      for (size_t at; (at = text->find("{dir}")) != std::string::npos;) text->replace(at, 5, folder);
    Outcome outcome = Capture("--keys \"5s x\" --text 0s=- " + arguments);
    EXPECT_EQ(outcome.status, 2) << c[0];
    EXPECT_NE(outcome.errors.find(said), std::string::npos) << c[0] << ": " << outcome.errors;
    EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << c[0] << ": " << outcome.errors;
    EXPECT_EQ(outcome.output, "") << "the machine never started: " << c[0];
    EXPECT_TRUE(FilesIn(folder).empty()) << c[0] << ": nothing written, nothing begun left behind";
  }
}

// Text to standard output more than once: the pages in the order of their moments, whatever the
// order given, and the events after them.
TEST(CaptureTool, PagesToStandardOutputFollowOneAnotherInTime) {
  Outcome both = Capture("--time 12:00:00.00 --keys \"5s x\" --text exit=- --text 2s=- --events -");
  Outcome early = Capture("--time 12:00:00.00 --keys \"5s x\" --text 2s=-");
  Outcome last = Capture("--time 12:00:00.00 --keys \"5s x\" --text exit=-");
  Outcome events = Capture("--time 12:00:00.00 --keys \"5s x\" --events -");
  EXPECT_EQ(both.status, 0) << both.errors;
  EXPECT_EQ(both.output, early.output + last.output + events.output);
}

// A file that is there already is replaced only by a whole new one: a run that fails leaves it as
// it was, and nothing of what was begun. A full disk is a file size limit here (the tool's own and
// ffmpeg's), and /dev/full.
TEST(CaptureTool, AFileIsReplacedOnlyByAWholeOne) {
  struct Case {
    std::string arguments;  // {file}: the file
    std::string said;
    bool sizeLimited;
  };
  const Case cases[] = {
      {"--until 1s --gif 10s-20s={file}", "cannot write {file}: the run ended at 1.000s, before the recording's start", false},
      {"--until 1s --wav 10s-20s={file}", "cannot write {file}: the run ended at 1.000s, before the recording's start", false},
      {"--text exit={file}", "cannot write {file}: File too large", true},
      {"--png exit={file}", "cannot write {file}: File too large", true},
      {"--events {file}", "cannot write {file}: File too large", true},
      {"--gif {file}", "cannot write {file}: File too large", true},
      {"--wav {file}", "cannot write {file}: File too large", true},
      {"--gif /dev/full", "cannot write /dev/full: No space left on device", false},
      {"--text exit=/dev/full", "cannot write /dev/full: No space left on device", false},
  };
  std::string folder = EmptyFolder("whole");
  const std::string file = folder + "/kept";
  for (const Case& c : cases) {
    std::string arguments = c.arguments, said = c.said;
    for (std::string* text : {&arguments, &said})
      for (size_t at; (at = text->find("{file}")) != std::string::npos;) text->replace(at, 6, file);
    { std::ofstream(file) << "the old file"; }
    rlimit before;
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit limited = before;
    limited.rlim_cur = 1000;  // below every file here, above the one line said
    if (c.sizeLimited) setrlimit(RLIMIT_FSIZE, &limited);
    Outcome outcome = Capture("--time 12:00:00.00 --keys \"5s x\" " + arguments);
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_EQ(outcome.status, 2) << c.arguments;
    EXPECT_NE(outcome.errors.find(said), std::string::npos) << c.arguments << ": " << outcome.errors;
    EXPECT_EQ(ReadFile(file), "the old file") << c.arguments;
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"kept"}) << c.arguments << ": what was begun is gone";
  }
}

// A file through a symbolic link is written where the link leads, a link that leads to no file yet
// (one link or a chain of them) too; the links stay. A link into a folder that is not there cannot
// be written, and says so.
TEST(CaptureTool, WritesThroughALink) {
  std::string folder = EmptyFolder("link");
  { std::ofstream(folder + "/page.txt") << "the old page"; }
  ASSERT_EQ(symlink("page.txt", (folder + "/link.txt").c_str()), 0);
  ASSERT_EQ(symlink("new.txt", (folder + "/dangling.txt").c_str()), 0);
  ASSERT_EQ(symlink("dangling.txt", (folder + "/chain.txt").c_str()), 0);
  ASSERT_EQ(symlink((folder + "/sub/chained.txt").c_str(), (folder + "/into-sub.txt").c_str()), 0);
  ASSERT_EQ(symlink("nowhere/page.txt", (folder + "/into-nowhere.txt").c_str()), 0);
  ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
  struct Case {
    const char* link;
    const char* leads;  // where the page is written; nullptr: not written
  };
  for (Case c : {Case{"link.txt", "page.txt"}, Case{"dangling.txt", "new.txt"}, Case{"chain.txt", "new.txt"},
                 Case{"into-sub.txt", "sub/chained.txt"}, Case{"into-nowhere.txt", nullptr}}) {
    std::string link = folder + "/" + c.link;
    unlink((folder + "/new.txt").c_str());
    Outcome outcome = Capture("--keys \"5s x\" --text exit=" + link);
    char target[256] = {};
    EXPECT_GT(readlink(link.c_str(), target, sizeof target - 1), 0) << c.link << ": still a link";
    if (!c.leads) {
      EXPECT_EQ(outcome.status, 2) << c.link;
      EXPECT_EQ(outcome.errors, "quorvale-capture: cannot write " + link + ": No such file or directory\n");
      continue;
    }
    EXPECT_EQ(outcome.status, 0) << c.link << ": " << outcome.errors;
    EXPECT_EQ(ReadFile(folder + "/" + c.leads).rfind("mode=3 ", 0), 0u) << c.link;
  }
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"chain.txt", "dangling.txt", "into-nowhere.txt", "into-sub.txt",
                                                       "link.txt", "page.txt", "sub"}))
      << "nothing else made, nothing begun left behind";
}

// Killed outright while its files are being written (SIGKILL, which no handler sees), the tool
// leaves nothing beside them: they are files of no name until they are whole.
TEST(CaptureTool, SigkillLeavesNothingBehind) {
  std::string folder = EmptyFolder("killed");
  { std::ofstream(folder + "/kept.txt") << "the old page"; }
  std::string command = std::string(CAPTURE_TOOL) + " --time 12:00:00.00 --until 30000s --text exit=" + folder +
                        "/kept.txt --wav " + folder + "/new.wav";
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), nullptr);
    _exit(127);
  }
  // Until it holds both files open (as /proc shows them: in the folder, named or not).
  auto filesOpen = [&] {
    int open = 0;
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const std::string& fd : FilesIn(fds)) {
      char target[512] = {};
      if (readlink((fds + "/" + fd).c_str(), target, sizeof target - 1) > 0 && std::string(target).rfind(folder, 0) == 0) ++open;
    }
    return open;
  };
  for (int i = 0; i < 2000 && filesOpen() < 2; ++i) usleep(5000);
  ASSERT_EQ(filesOpen(), 2);
  kill(pid, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"kept.txt"});
  EXPECT_EQ(ReadFile(folder + "/kept.txt"), "the old page");
}

// The usage names every option the parser takes and no other, its synopsis too (by their long
// names); each key it names is one.
TEST(CaptureTool, TheUsageAndTheParserAgree) {
  std::string usage = CaptureUsage();
  std::vector<std::string> parsed = CaptureOptionNames();
  std::set<std::string> parsedSet(parsed.begin(), parsed.end());
  EXPECT_EQ(OptionsNamedIn(usage), parsedSet);
  parsedSet.erase("-h");
  EXPECT_EQ(OptionsNamedIn(SynopsisOf(usage)), parsedSet) << SynopsisOf(usage);

  size_t from = usage.find("by name:\n"), to = usage.find("\n  --", from);
  ASSERT_NE(from, std::string::npos);
  std::istringstream keys(usage.substr(from + 9, to - from - 9));
  int names = 0;
  for (std::string name; keys >> name; ++names) {
    size_t dots = name.find("..");
    for (const std::string& key :
         dots == std::string::npos ? std::vector<std::string>{name}
                                   : std::vector<std::string>{name.substr(0, dots), name.substr(dots + 2)})
      EXPECT_TRUE(KeyByName(key)) << key;
  }
  EXPECT_GE(names, 20) << "the names were found";

  Outcome version = Capture("--version");
  EXPECT_EQ(version.status, 0) << version.errors;
  EXPECT_EQ(version.output.rfind("quorvale-capture ", 0), 0u) << version.output;
}

}  // namespace
