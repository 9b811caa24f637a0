#include "bench/caller/perf_shares.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

PerfRecording::PerfRecording(const std::vector<pid_t>& pids, double seconds, const std::string& path) : path_(path) {
  if (pids.empty() || std::system("command -v perf >/dev/null") != 0) return;
  std::string list;
  for (pid_t pid : pids) {
    if (!list.empty()) list += ',';
    list += std::to_string(pid);
  }
  std::string duration = std::to_string(seconds);
  pid_ = fork();
  if (pid_ == 0) {
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    execlp("perf", "perf", "record", "-q", "-e", "cpu-clock", "-F", "20000", "-g", "-o", path.c_str(), "-p", list.c_str(),
           "--", "sleep", duration.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

PerfRecording::~PerfRecording() {
  if (pid_ > 0 && !finished_) {
    kill(pid_, SIGINT);
    waitpid(pid_, nullptr, 0);
  }
}

bool PerfRecording::Finish() {
  if (pid_ <= 0) return false;
  waitpid(pid_, nullptr, 0);  // perf may end by a signal once it has written what it recorded
  finished_ = true;
  return ShareUnder("do_syscall_64") >= 0;  // a recording perf can read
}

double PerfRecording::ShareUnder(const std::string& function) const {
  if (!finished_) return -1;
  // perf report's parent sort: one line for the samples with the function on their chain, one for
  // the rest ("[other]").
  std::string command = "perf report -i '" + path_ + "' --no-children --sort parent -g none --parent='" + function +
                        "' --stdio 2>/dev/null";
  FILE* report = popen(command.c_str(), "r");
  if (!report) return -1;
  double share = -1;
  char line[512];
  while (std::fgets(line, sizeof line, report)) {
    double percent;
    char name[256];
    if (std::strstr(line, "# Samples:")) share = 0;  // a recording perf can read
    if (line[0] != '#' && std::sscanf(line, " %lf%% %255s", &percent, name) == 2 && function == name) share = percent / 100;
  }
  pclose(report);
  return share;
}
