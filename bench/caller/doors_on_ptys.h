// quorvale --door on pseudo-terminals, each read by a board's terminal that answers the device
// attributes as SyncTERM (CTerm) does and then takes in whatever comes: the caller's screen over the
// same kind of line as a run in the terminal has, for a like-for-like figure.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class DoorsOnPtys {
 public:
  DoorsOnPtys(const std::string& program, const std::vector<std::string>& environment, int count);
  ~DoorsOnPtys();  // the doors hung up, waited for
  DoorsOnPtys(const DoorsOnPtys&) = delete;
  DoorsOnPtys& operator=(const DoorsOnPtys&) = delete;

  std::vector<pid_t> Pids() const;

 private:
  struct Door {
    pid_t pid;
    int master;
    bool answered = false;
  };
  void ReadAll();

  std::vector<Door> doors_;
  std::atomic<bool> done_{false};
  std::thread reader_;
};
