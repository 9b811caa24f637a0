#include "tests/support/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/support/read_file.h"

extern char** environ;

namespace {

// A new file for what the child writes, open for it to inherit (close-on-exec for everyone else).
int TemporaryFile(std::string& path) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorvale_child_XXXXXX";
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  path = fd >= 0 ? pattern : "";
  return fd;
}

// Pointers into strings for execve, which the child's strings outlive.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

int ExitStatusOf(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }

std::vector<std::string> EnvironmentWith(std::vector<std::string> base, const std::vector<std::string>& changes) {
  for (const std::string& change : changes) {
    bool takenOut = !change.empty() && change[0] == '-';
    std::string name = takenOut ? change.substr(1) + "=" : change.substr(0, change.find('=') + 1);
    for (auto it = base.begin(); it != base.end();) it = it->rfind(name, 0) == 0 ? base.erase(it) : it + 1;
    if (!takenOut) base.push_back(change);
  }
  return base;
}

std::vector<std::string> OurEnvironment() {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) variables.push_back(*entry);
  return variables;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment, const ChildSetup& setup) {
  // Everything execve needs is made before the fork: a child of a threaded test allocates nothing.
  std::vector<std::string> all = arguments;
  all.insert(all.begin(), program);
  std::vector<std::string> variables = EnvironmentWith(OurEnvironment(), environment);
  std::vector<char*> argv = Pointers(all), envp = Pointers(variables);
  Start([&] {
    execve(argv[0], argv.data(), envp.data());
    std::perror("execve");
    _exit(127);
  }, setup);
}

ChildProcess::ChildProcess(const std::function<int()>& body, const ChildSetup& setup) {
  Start([&] { _exit(body()); }, setup);
}

void ChildProcess::Start(const std::function<void()>& inChild, const ChildSetup& setup) {
  int errors = TemporaryFile(errorsPath_);
  int input[2] = {-1, -1}, output[2] = {-1, -1};
  if (setup.pipes) {
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) return;
    signal(SIGPIPE, SIG_IGN);  // typing to a program that has ended is no fault of the test's
  } else {
    input[0] = open("/dev/null", O_RDONLY | O_CLOEXEC);
    output[1] = TemporaryFile(outputPath_);
  }
  pid_ = fork();
  if (pid_ == 0) {
    if (setup.ownSession) setsid();
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    dup2(setup.errorsDescriptor >= 0 ? setup.errorsDescriptor : errors, STDERR_FILENO);
    if (setup.handedDescriptor == 3) fcntl(3, F_SETFD, 0);
    else if (setup.handedDescriptor >= 0) dup2(setup.handedDescriptor, 3);
    inChild();
    _exit(127);
  }
  for (int fd : {errors, input[0], output[1]})
    if (fd >= 0) close(fd);
  input_ = input[1];
  output_ = output[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  for (int fd : {input_, output_})
    if (fd >= 0) close(fd);
  for (const std::string& path : {outputPath_, errorsPath_})
    if (!path.empty()) unlink(path.c_str());
}

bool ChildProcess::WaitForExit(int timeoutMs) {
  for (int waited = 0; !exited_ && pid_ > 0; waited += 10) {
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      exited_ = true;
      break;
    }
    if (waited >= timeoutMs) return false;
    timespec pause{0, 10000000};
    nanosleep(&pause, nullptr);
  }
  return exited_;
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0 && !exited_) kill(pid_, signal);
}

void ChildProcess::Type(const std::string& bytes) {
  for (size_t done = 0; input_ >= 0 && done < bytes.size();) {
    ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

void ChildProcess::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

bool ChildProcess::ReadUntil(const std::string& text, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (text.empty() || readOutput_.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || output_ < 0) return false;
    pollfd readable{output_, POLLIN, 0};
    if (poll(&readable, 1, int(left.count())) <= 0) continue;
    char buffer[65536];
    ssize_t n = read(output_, buffer, sizeof buffer);
    if (n <= 0) return text.empty();
    readOutput_.append(buffer, size_t(n));
  }
  return true;
}

std::string ChildProcess::Output() const { return outputPath_.empty() ? readOutput_ : ReadFile(outputPath_); }

std::string ChildProcess::Errors() const { return ReadFile(errorsPath_); }

std::string OutputOf(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}
