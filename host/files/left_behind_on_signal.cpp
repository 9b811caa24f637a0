#include "host/files/left_behind_on_signal.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

const int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Changed only with the signals held, so the handler never sees them half changed; it only reads.
std::vector<std::string>& Paths() {
  static std::vector<std::string>* paths = new std::vector<std::string>;  // never destroyed: a signal may come at exit
  return *paths;
}

std::vector<pid_t>& Children() {
  static std::vector<pid_t>* children = new std::vector<pid_t>;
  return *children;
}

// Only what is safe in a signal handler: kill, waitpid, unlink, rmdir, sigaction, raise.
void RemoveLeftoversAndDie(int signal) {
  for (pid_t child : Children()) {
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  const std::vector<std::string>& paths = Paths();
  for (size_t i = paths.size(); i-- > 0;)
    if (unlink(paths[i].c_str()) != 0 && (errno == EISDIR || errno == EPERM)) rmdir(paths[i].c_str());
  struct sigaction original = {};
  original.sa_handler = SIG_DFL;
  sigemptyset(&original.sa_mask);
  sigaction(signal, &original, nullptr);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
  raise(signal);  // its own action now: the end of the process
}

}  // namespace

void RemoveLeftoversOnSignals() {
  struct sigaction action = {};
  action.sa_handler = RemoveLeftoversAndDie;
  sigemptyset(&action.sa_mask);
  for (int signal : EndingSignals) sigaddset(&action.sa_mask, signal);  // one handler at a time
  for (int signal : EndingSignals) {
    struct sigaction before;
    // A signal ignored by whoever started us stays ignored (nohup, a shell's background job).
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

SignalsHeld::SignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : EndingSignals) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &saved_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

void RemoveOnSignal(const std::string& path) {
  SignalsHeld held;
  Paths().push_back(path);
}

void KeepOnSignal(const std::string& path) {
  SignalsHeld held;
  std::vector<std::string>& paths = Paths();
  auto found = std::find(paths.rbegin(), paths.rend(), path);
  if (found != paths.rend()) paths.erase(std::next(found).base());
}

void EndOnSignal(pid_t child) {
  SignalsHeld held;
  Children().push_back(child);
}

void ForgetOnSignal(pid_t child) {
  SignalsHeld held;
  std::vector<pid_t>& children = Children();
  children.erase(std::remove(children.begin(), children.end(), child), children.end());
}
