#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string TemporaryPath(const char* kind) {
  static int made = 0;
  const char* base = std::getenv("TMPDIR");
  return std::string(base && *base ? base : "/tmp") + "/quorvale_child_" + std::to_string(getpid()) + "_" +
         std::to_string(++made) + "_" + kind;
}

}  // namespace

int ExitStatusOf(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment)
    : outputPath_(TemporaryPath("out")), errorsPath_(TemporaryPath("err")) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) variables.push_back(*entry);
  for (const std::string& item : environment) {
    std::string name = item.substr(0, item.find('=') + 1);
    for (auto it = variables.begin(); it != variables.end();)
      it = it->rfind(name, 0) == 0 ? variables.erase(it) : it + 1;
    if (item.size() > name.size()) variables.push_back(item);
  }
  std::vector<std::string> all = arguments;
  all.insert(all.begin(), program);
  std::vector<char*> argv, envp;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    int input = open("/dev/null", O_RDONLY);
    int output = open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int errors = open(errorsPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    setsid();  // no terminal of ours: the program sees none
    execve(argv[0], argv.data(), envp.data());
    std::perror("execve");
    _exit(127);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  unlink(outputPath_.c_str());
  unlink(errorsPath_.c_str());
}

bool ChildProcess::WaitForExit(int timeoutMs) {
  for (int waited = 0; !exited_; waited += 10) {
    pid_t done = waitpid(pid_, &status_, WNOHANG);
    if (done == pid_) {
      exited_ = true;
      break;
    }
    if (waited >= timeoutMs) return false;
    timespec pause{0, 10000000};
    nanosleep(&pause, nullptr);
  }
  return true;
}

std::string ChildProcess::Output() const { return ReadWhole(outputPath_); }
std::string ChildProcess::Errors() const { return ReadWhole(errorsPath_); }
