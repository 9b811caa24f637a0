#include "service_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Polls condition every 10 ms until it holds or timeoutMs pass.
template <typename Condition>
bool WaitFor(Condition condition, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace

int Occurrences(std::string_view within, std::string_view text) {
  int count = 0;
  for (size_t at = within.find(text); at != std::string_view::npos; at = within.find(text, at + text.size())) count++;
  return count;
}

ServiceProcess::ServiceProcess(const std::string& program, int lines, bool flood, bool proxyProtocol) {
  char logPath[] = "/tmp/caller_service_log_XXXXXX";
  int logFd = mkostemp(logPath, O_CLOEXEC);
  logPath_ = logPath;
  int portPipe[2];
  if (pipe2(portPipe, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(portPipe[1], STDOUT_FILENO);
    dup2(logFd, STDERR_FILENO);
    std::string count = std::to_string(lines);
    execl(program.c_str(), program.c_str(), count.c_str(), flood ? "--flood" : "--echo",
          proxyProtocol ? "--proxy-protocol" : nullptr, nullptr);
    _exit(127);
  }
  close(portPipe[1]);
  close(logFd);
  char text[16] = {};
  ssize_t n = read(portPipe[0], text, sizeof text - 1);
  close(portPipe[0]);
  port_ = n > 0 ? std::atoi(text) : 0;
  // Taking calls once its signals come through a signalfd; its descriptors are counted from then.
  WaitFor([&] { return Descriptors().find("anon_inode:[signalfd]") != std::string::npos; }, 10000);
}

ServiceProcess::~ServiceProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  unlink(logPath_.c_str());
}

std::string ServiceProcess::Log() const {
  std::ifstream file(logPath_);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<pid_t> ServiceProcess::Children() const {
  std::ifstream file("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
  std::vector<pid_t> children;
  for (pid_t child; file >> child;) children.push_back(child);
  return children;
}

int ServiceProcess::DescriptorCount() const {
  int count = 0;
  if (DIR* folder = opendir(("/proc/" + std::to_string(pid_) + "/fd").c_str())) {
    while (dirent* entry = readdir(folder)) count += entry->d_name[0] != '.';
    closedir(folder);
  }
  return count;
}

std::string ServiceProcess::Descriptors() const {
  std::string list;
  std::string folder = "/proc/" + std::to_string(pid_) + "/fd/";
  if (DIR* entries = opendir(folder.c_str())) {
    while (dirent* entry = readdir(entries)) {
      char target[256] = {};
      if (entry->d_name[0] == '.' || readlink((folder + entry->d_name).c_str(), target, sizeof target - 1) < 0) continue;
      list += std::string(entry->d_name) + " " + target + "\n";
    }
    closedir(entries);
  }
  return list;
}

bool ServiceProcess::WaitForLog(std::string_view text, int count, int timeoutMs) const {
  return WaitFor([&] { return Occurrences(Log(), text) >= count; }, timeoutMs);
}

bool ServiceProcess::WaitForNoChildren(int timeoutMs) const {
  return WaitFor([&] { return Children().empty(); }, timeoutMs);
}

int ServiceProcess::Stop(int timeoutMs) {
  kill(pid_, SIGTERM);
  int status = -1;
  bool ended = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeoutMs);
  if (!ended) return -1;
  pid_ = -1;
  return status;
}
