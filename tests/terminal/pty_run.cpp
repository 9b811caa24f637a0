#include "pty_run.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

struct Event {
  char kind;  // 'P' the program's pid, 'S' stopped, 'C' continued, 'X' ended with a wait status
  int value;
};

void Send(int fd, Event event) {
  while (write(fd, &event, sizeof event) < 0 && errno == EINTR) {
  }
}

// Ours less what would tell the program of another terminal, a display or a locale, then the
// terminal's own and the run's.
std::vector<std::string> EnvironmentFor(const PtyRunOptions& options) {
  std::vector<std::string> environment;
  for (const std::string& item : OurEnvironment()) {
    if (item.rfind("TERM=", 0) == 0 || item.rfind("COLORTERM=", 0) == 0 || item.rfind("QUORVALE_", 0) == 0 ||
        item.rfind("TMUX", 0) == 0 || item.rfind("SDL_", 0) == 0 || item.rfind("DISPLAY=", 0) == 0 ||
        item.rfind("WAYLAND_DISPLAY=", 0) == 0 ||  // with a display, quorvale would open a window
        item.rfind("LANG=", 0) == 0 || item.rfind("LC_", 0) == 0 || item.rfind("NO_COLOR=", 0) == 0 ||
        item.rfind("TERMINFO", 0) == 0)
      continue;
    environment.push_back(item);
  }
  environment.push_back("TERM=xterm-256color");
  environment.push_back("COLORTERM=truecolor");
  environment.push_back("LANG=C.UTF-8");
  return EnvironmentWith(environment, options.environment);
}

// The session's leader, doing what a job-control shell does for its job: the terminal made its
// own, the program started in a process group of its own in the terminal's foreground, and each
// stop, continue and end of it told on events.
int LeadTheSession(int slave, int events, char* const* argv, char* const* envp) {
  ioctl(slave, TIOCSCTTY, 0);
  signal(SIGTTOU, SIG_IGN);
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    tcsetpgrp(slave, getpid());
    signal(SIGTTOU, SIG_DFL);
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    close(events);
    execve(argv[0], argv, envp);
    std::perror("execve");
    _exit(127);
  }
  setpgid(child, child);
  tcsetpgrp(slave, child);
  Send(events, Event{'P', int(child)});
  for (;;) {
    int status;
    pid_t got = waitpid(child, &status, WUNTRACED | WCONTINUED);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return 1;
    if (WIFSTOPPED(status)) Send(events, Event{'S', WSTOPSIG(status)});
    else if (WIFCONTINUED(status)) Send(events, Event{'C', 0});
    else {
      Send(events, Event{'X', status});
      return 0;
    }
  }
}

}  // namespace

PtyRun::PtyRun(const std::string& program, const PtyRunOptions& options)
    : terminal_(options.columns, options.rows) {
  winsize size{};
  size.ws_col = uint16_t(options.columns);
  size.ws_row = uint16_t(options.rows);
  size.ws_xpixel = uint16_t(options.pixelWidth);
  size.ws_ypixel = uint16_t(options.pixelHeight);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  tcgetattr(slave_, &modesAtStart_);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");

  std::vector<std::string> environment = EnvironmentFor(options);
  std::vector<std::string> arguments = {program};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv, envp;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  // A session of its own (ChildSetup's), so that the terminal can be its controlling terminal.
  leader_ = std::make_unique<ChildProcess>([&] {
    close(master_);
    close(pipeFds[0]);
    return LeadTheSession(slave_, pipeFds[1], argv.data(), envp.data());
  });
  close(pipeFds[1]);
  events_ = pipeFds[0];
  // The program's pid comes first.
  PumpUntil([this] { return program_ > 0; }, 5000);
}

PtyRun::~PtyRun() {
  if (!exited_ && program_ > 0) {
    kill(program_, SIGCONT);
    kill(program_, SIGKILL);
    WaitForExit(5000);
  }
  leader_->WaitForExit(5000);
  close(master_);
  close(slave_);
  close(events_);
}

void PtyRun::ReadEvents() {
  Event event;
  while (read(events_, &event, sizeof event) == sizeof event) {
    switch (event.kind) {
      case 'P': program_ = event.value; break;
      case 'S': stopped_ = true; break;
      case 'C': stopped_ = false; ++continues_; break;
      case 'X':
        exited_ = true;
        status_ = event.value;
        return;
    }
    pollfd more{events_, POLLIN, 0};
    if (poll(&more, 1, 0) <= 0) return;
  }
}

bool PtyRun::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done()) return true;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    int waitMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
    pollfd fds[2] = {{master_, POLLIN, 0}, {events_, POLLIN, 0}};
    int ready = poll(fds, 2, std::min(waitMs, 20));
    if (ready < 0 && errno != EINTR) return done();
    if (fds[0].revents & POLLIN) {
      char buffer[65536];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) {
        std::string piece(buffer, size_t(n));
        output_ += piece;
        terminal_.Write(piece);
        std::string answers = terminal_.TakeAnswers();
        if (!answers.empty()) Type(answers);
        if (watcher_) watcher_(piece);
      }
    }
    // What the program wrote before it ended is read before its end is noted.
    if ((fds[1].revents & (POLLIN | POLLHUP)) && !(fds[0].revents & POLLIN)) ReadEvents();
  }
}

void PtyRun::Pump(int ms) {
  PumpUntil([] { return false; }, ms);
}

void PtyRun::Type(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

void PtyRun::Signal(int signal) {
  if (program_ > 0 && !exited_) kill(program_, signal);
}

void PtyRun::Resize(int columns, int rows) {
  winsize size{};
  size.ws_col = uint16_t(columns);
  size.ws_row = uint16_t(rows);
  terminal_.Resize(columns, rows);
  ioctl(master_, TIOCSWINSZ, &size);  // the terminal's foreground gets SIGWINCH
}

termios PtyRun::ModesNow() const {
  termios modes;
  tcgetattr(slave_, &modes);
  return modes;
}

std::string DescribeModes(const termios& modes) {
  char text[256];
  std::snprintf(text, sizeof text, "iflag=%o oflag=%o lflag=%o cflag=%o cc=", unsigned(modes.c_iflag),
                unsigned(modes.c_oflag), unsigned(modes.c_lflag), unsigned(modes.c_cflag));
  std::string out = text;
  for (int i = 0; i < NCCS; ++i) {
    std::snprintf(text, sizeof text, "%02x", modes.c_cc[i]);
    out += text;
  }
  return out;
}
