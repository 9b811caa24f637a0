#include "quorvale_process.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

QuorvaleProcess::QuorvaleProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                                 int handedFd) {
  char errorsPath[] = "/tmp/quorvale_errors_XXXXXX";
  int errorsFd = mkostemp(errorsPath, O_CLOEXEC);
  errorsPath_ = errorsPath;
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(errorsFd, STDERR_FILENO);
    if (handedFd == 3) fcntl(3, F_SETFD, 0);
    else if (handedFd >= 0) dup2(handedFd, 3);
    for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(errorsFd);
  input_ = in[1];
  output_fd_ = out[0];
  signal(SIGPIPE, SIG_IGN);
}

QuorvaleProcess::~QuorvaleProcess() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (input_ >= 0) close(input_);
  if (output_fd_ >= 0) close(output_fd_);
  unlink(errorsPath_.c_str());
}

void QuorvaleProcess::Type(const std::string& bytes) {
  if (write(input_, bytes.data(), bytes.size()) < 0) {
  }
}

void QuorvaleProcess::CloseInput() {
  close(input_);
  input_ = -1;
}

bool QuorvaleProcess::ReadUntil(const std::string& text, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (text.empty() || output_.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd readable{output_fd_, POLLIN, 0};
    if (poll(&readable, 1, int(left.count())) <= 0) continue;
    char buffer[65536];
    ssize_t n = read(output_fd_, buffer, sizeof buffer);
    if (n <= 0) return text.empty();
    output_.append(buffer, size_t(n));
  }
  return true;
}

int QuorvaleProcess::Wait(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = -1;
  while (waitpid(pid_, &status, WNOHANG) != pid_) {
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ended_ = true;
  return status;
}

std::string QuorvaleProcess::Errors() const {
  std::ifstream file(errorsPath_);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string OutputOf(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

int LoopbackListener(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  if (listen(fd, SOMAXCONN) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int FreePort() {
  int port = 0;
  int fd = LoopbackListener(port);
  if (fd >= 0) close(fd);
  return port;
}
