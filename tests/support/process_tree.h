// The processes below a process, from /proc (its main thread's children), for the tests and
// benchmarks that follow what a service or a session started.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>
#include <vector>

inline std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  for (pid_t child; file >> child;) children.push_back(child);
  return children;
}

// Every process below pid, however deep.
inline std::vector<pid_t> DescendantsOf(pid_t pid) {
  std::vector<pid_t> all;
  for (pid_t child : ChildrenOf(pid)) {
    all.push_back(child);
    for (pid_t below : DescendantsOf(child)) all.push_back(below);
  }
  return all;
}
