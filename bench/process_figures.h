// What the benchmarks read off a running process from /proc: its CPU time from the scheduler's own
// count (to the nanosecond, where rusage goes in steps of the kernel's tick), its memory figures,
// and wall time between two moments.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

using BenchClock = std::chrono::steady_clock;

inline double SecondsBetween(BenchClock::time_point from, BenchClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The time one thread has run, in seconds, from its schedstat (path under /proc).
inline double ScheduledSeconds(const std::string& schedstat) {
  std::ifstream stat(schedstat);
  unsigned long long runNs = 0;
  if (!(stat >> runNs)) return 0;
  return double(runNs) / 1e9;
}

// The calling thread's CPU time, in seconds.
inline double ThisThreadCpuSeconds() { return ScheduledSeconds("/proc/thread-self/schedstat"); }

// CPU time of every thread of a process, in seconds; -1 when the process is gone.
inline double ProcessCpuSeconds(pid_t pid) {
  std::string folder = "/proc/" + std::to_string(pid) + "/task";
  DIR* tasks = opendir(folder.c_str());
  if (!tasks) return -1;
  double total = 0;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    total += ScheduledSeconds(folder + "/" + entry->d_name + "/schedstat");
  }
  closedir(tasks);
  return total;
}

// A field of /proc/PID/status in kB ("VmHWM:", "VmRSS:"); -1 when it cannot be read.
inline long StatusKb(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return -1;
}
