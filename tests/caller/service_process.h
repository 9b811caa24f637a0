// The stand-in service (caller_stand_in_service) run as a process of its own, watched from /proc:
// its port, its log, its calls' processes and its descriptors.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child_process.h"

class ServiceProcess {
 public:
  struct Options {
    bool flood = false;
    int perAddress = 0;  // lines from one address (0: as many as there are lines)
    int logFd = -1;      // its standard error, where not a file of the test's (Log() is empty then)
    bool proxyProtocol = false;  // every connection starts with a PROXY header (--proxy-protocol)
  };
  ServiceProcess(const std::string& program, int lines, bool flood = false);
  ServiceProcess(const std::string& program, int lines, const Options& options);
  ServiceProcess(const ServiceProcess&) = delete;

  int Port() const { return port_; }
  pid_t Pid() const { return process_.Pid(); }
  std::string Log() const { return process_.Errors(); }
  // The service's child processes now.
  std::vector<pid_t> Children() const;
  // The descriptors it has open now.
  int DescriptorCount() const;
  // What they are, one a line ("3 socket:[1234]").
  std::string Descriptors() const;
  // Waits until the log holds text count times; false when timeoutMs passed first.
  bool WaitForLog(std::string_view text, int count, int timeoutMs) const;
  // Waits until it has no children; false when timeoutMs passed first.
  bool WaitForNoChildren(int timeoutMs) const;
  // SIGTERM, then its wait status; -1 when it did not end within timeoutMs.
  int Stop(int timeoutMs);

 private:
  ChildProcess process_;  // its port on standard output, its log on standard error
  int port_ = 0;
};

// How often text occurs in within.
int Occurrences(std::string_view within, std::string_view text);
