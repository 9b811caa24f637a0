#include "bench/caller/doors_on_ptys.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

const char CtermAnswer[] = "\x1b[=67;84;101;114;109;1;332c";

}  // namespace

DoorsOnPtys::DoorsOnPtys(const std::string& program, const std::vector<std::string>& environment, int count) {
  winsize size{25, 80, 0, 0};
  for (int i = 0; i < count; ++i) {
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
      for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
      execl(program.c_str(), program.c_str(), "--door", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid > 0) doors_.push_back({pid, master});
  }
  reader_ = std::thread([this] { ReadAll(); });
}

DoorsOnPtys::~DoorsOnPtys() {
  done_ = true;
  reader_.join();
  for (Door& door : doors_) {
    kill(door.pid, SIGTERM);
    close(door.master);
    waitpid(door.pid, nullptr, 0);
  }
}

std::vector<pid_t> DoorsOnPtys::Pids() const {
  std::vector<pid_t> pids;
  for (const Door& door : doors_) pids.push_back(door.pid);
  return pids;
}

void DoorsOnPtys::ReadAll() {
  std::vector<pollfd> watched;
  for (const Door& door : doors_) watched.push_back({door.master, POLLIN, 0});
  while (!done_) {
    if (poll(watched.data(), watched.size(), 50) <= 0) continue;
    for (size_t i = 0; i < doors_.size(); ++i) {
      if (!(watched[i].revents & POLLIN)) continue;
      char buffer[16384];
      ssize_t n = read(doors_[i].master, buffer, sizeof buffer);
      if (n <= 0) {
        watched[i].fd = -1;  // the door has ended
        continue;
      }
      if (!doors_[i].answered && std::string_view(buffer, size_t(n)).find("\x1b[c") != std::string_view::npos) {
        doors_[i].answered = true;
        if (write(doors_[i].master, CtermAnswer, sizeof CtermAnswer - 1) < 0) {
        }
      }
    }
  }
}
