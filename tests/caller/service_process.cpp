#include "service_process.h"
#include "tests/support/wait_for.h"
#include "tests/support/process_tree.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> ServiceArguments(int lines, const ServiceProcess::Options& options) {
  std::vector<std::string> arguments{std::to_string(lines)};
  if (options.flood) arguments.push_back("--flood");
  if (options.perAddress > 0) arguments.insert(arguments.end(), {"--per-address", std::to_string(options.perAddress)});
  if (options.proxyProtocol) arguments.push_back("--proxy-protocol");
  return arguments;
}

ChildSetup ServiceSetup(const ServiceProcess::Options& options) {
  ChildSetup setup = PipesInOurSession;
  setup.errorsDescriptor = options.logFd;
  return setup;
}

}  // namespace

int Occurrences(std::string_view within, std::string_view text) {
  int count = 0;
  for (size_t at = within.find(text); at != std::string_view::npos; at = within.find(text, at + text.size())) count++;
  return count;
}

ServiceProcess::ServiceProcess(const std::string& program, int lines, bool flood)
    : ServiceProcess(program, lines, Options{.flood = flood}) {}

ServiceProcess::ServiceProcess(const std::string& program, int lines, const Options& options)
    : process_(program, ServiceArguments(lines, options), {}, ServiceSetup(options)) {
  process_.ReadUntil("\n", 10000);
  port_ = std::atoi(process_.Output().c_str());
  // Taking calls once its signals come through a signalfd; its descriptors are counted from then.
  WaitFor([&] { return Descriptors().find("anon_inode:[signalfd]") != std::string::npos; }, 10000);
}

std::vector<pid_t> ServiceProcess::Children() const { return ChildrenOf(Pid()); }

int ServiceProcess::DescriptorCount() const {
  int count = 0;
  if (DIR* folder = opendir(("/proc/" + std::to_string(Pid()) + "/fd").c_str())) {
    while (dirent* entry = readdir(folder)) count += entry->d_name[0] != '.';
    closedir(folder);
  }
  return count;
}

std::string ServiceProcess::Descriptors() const {
  std::string list;
  std::string folder = "/proc/" + std::to_string(Pid()) + "/fd/";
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
  process_.Signal(SIGTERM);
  return process_.WaitForExit(timeoutMs) ? process_.WaitStatus() : -1;
}
