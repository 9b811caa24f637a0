/*
 * Starts two boxes, waits until each reports that it takes calls, then writes an HAProxy
 * configuration for their ports and runs HAProxy on it. The constructor stops at the first failure
 * with why set and ok still false, so the destructor also has to cope with a farm that is only
 * partly built.
 */
#include "haproxy_farm.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "loopback_port.h"
#include "tests/support/wait_for.h"
#include "tests/support/temporary_path.h"

const char HaproxyProgram[] = "/usr/sbin/haproxy";

std::string HaproxyConfig(int front, const std::vector<int>& boxes) {
  std::string config =
      "global\n"
      "    maxconn 1000\n"
      "defaults\n"
      "    mode tcp\n"
      "    timeout connect 5s\n"
      "    timeout client 10m\n"
      "    timeout server 10m\n"
      "frontend callers\n"
      "    bind 127.0.0.1:" + std::to_string(front) + "\n"
      "    default_backend boxes\n"
      "backend boxes\n"
      "    balance roundrobin\n";
  for (size_t i = 0; i < boxes.size(); ++i)
    config += "    server box" + std::to_string(i + 1) + " 127.0.0.1:" + std::to_string(boxes[i]) + " send-proxy-v2\n";
  return config;
}

HaproxyFarm::HaproxyFarm(const std::string& quorvale, const std::vector<std::string>& environment, int lines) {
  if (access(HaproxyProgram, X_OK) != 0) {
    why = "no HAProxy (Debian's package haproxy)";
    return;
  }
  for (int box = 0; box < 2; ++box) {
    boxPorts.push_back(FreePort());
    boxes.push_back(std::make_unique<ChildProcess>(
        quorvale,
        std::vector<std::string>{"--serve", "127.0.0.1:" + std::to_string(boxPorts.back()), "--lines",
                                 std::to_string(lines), "--lines-per-address", std::to_string(lines), "--proxy-protocol"},
        environment));
  }
  // Waiting starts only once both boxes are launched, so they start up side by side; each wait has
  // its own ten seconds.
  for (auto& box : boxes)
    if (!WaitFor([&] { return box->Errors().find("taking calls") != std::string::npos; }, 10000)) {
      why = "a box did not start: " + box->Errors();
      return;
    }
  front = FreePort();
  std::string path = TemporaryPath("quorvale_haproxy_XXXXXX");
  int fd = mkstemp(path.data());
  configPath = path;
  std::string config = HaproxyConfig(front, boxPorts);
  bool written = write(fd, config.data(), config.size()) == ssize_t(config.size());
  close(fd);
  if (!written) {
    why = "cannot write " + configPath;
    return;
  }
  // -db keeps HAProxy in the foreground, so the child held here is HAProxy itself and not a parent
  // that has already exited.
  haproxy = std::make_unique<ChildProcess>(HaproxyProgram, std::vector<std::string>{"-db", "-f", configPath},
                                           std::vector<std::string>{});
  // An early exit, as on a rejected configuration, ends the wait too, so the port is checked again
  // to tell which happened.
  WaitFor([&] { return Listening(front) || haproxy->WaitForExit(0); }, 10000);
  ok = Listening(front);
  if (!ok) why = "HAProxy does not listen: " + haproxy->Errors();
}

HaproxyFarm::~HaproxyFarm() {
  haproxy.reset();
  boxes.clear();
  // configPath is still empty when the constructor gave up before making the file.
  if (!configPath.empty()) unlink(configPath.c_str());
}
