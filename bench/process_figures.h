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

// A figure of each thread of a process added up: perThread takes a thread's folder under /proc
// (ending in /); -1 when the process is gone.
template <typename Figure, typename PerThread>
Figure SumOverThreads(pid_t pid, PerThread perThread) {
  std::string folder = "/proc/" + std::to_string(pid) + "/task";
  DIR* tasks = opendir(folder.c_str());
  if (!tasks) return -1;
  Figure total = 0;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    total += perThread(folder + "/" + entry->d_name + "/");
  }
  closedir(tasks);
  return total;
}

// CPU time of every thread of a process, in seconds; -1 when the process is gone.
inline double ProcessCpuSeconds(pid_t pid) {
  return SumOverThreads<double>(pid, [](const std::string& thread) { return ScheduledSeconds(thread + "schedstat"); });
}

// A field of /proc/PID/smaps_rollup in kB ("Pss:", "Rss:"); -1 when it cannot be read.
inline long RollupKb(pid_t pid, const std::string& field) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  return -1;
}

// A field of /proc/PID/status in kB ("VmHWM:", "VmRSS:"); -1 when it cannot be read.
inline long StatusKb(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return -1;
}
