// A farm of boxes behind Debian's HAProxy on loopback, for the tests and the benchmarks: two
// `quorvale --serve --proxy-protocol` and an HAProxy of its own (not the machine's service) in front,
// round robin with send-proxy-v2, as doc/sysops.md's "Where one box is not enough" shows it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

extern const char HaproxyProgram[];  // /usr/sbin/haproxy

// HAProxy's configuration: callers on 127.0.0.1:front, passed on to the boxes' ports.
std::string HaproxyConfig(int front, const std::vector<int>& boxes);

struct HaproxyFarm {
  // Starts the boxes (each with these environment variables, and lines for the test's callers, who
  // all come from 127.0.0.1) and HAProxy; ok false with why.
  HaproxyFarm(const std::string& quorvale, const std::vector<std::string>& environment, int lines = 150);
  ~HaproxyFarm();
  bool ok = false;
  std::string why;
  int front = 0;
  std::vector<int> boxPorts;
  std::vector<std::unique_ptr<ChildProcess>> boxes;
  std::unique_ptr<ChildProcess> haproxy;
  std::string configPath;
};
