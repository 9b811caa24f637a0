#include "host/terminal/terminal_session.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "host/files/write_all.h"

namespace {

// The alternate screen (saving the cursor), no automatic wrap, the cursor hidden.
const char TakeOverText[] = "\x1b[?1049h\x1b[?7l\x1b[?25l";
// Does the terminal offer synchronized output (mode 2026)? Then the device attributes, which every
// terminal answers, so that the front end knows when no more answers are coming.
const char QueryText[] = "\x1b[?2026$p\x1b[c";
// An unfinished synchronized frame ended, colours reset, wrapping on, the cursor shown, the normal
// screen with its cursor back.
const char RestoreText[] = "\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// What the signal handlers reach, kept at file scope because a handler has no session to reach: the
// terminal, how it was found, the bytes that give it back and whether it is taken, the signals that
// arrived, and the crash handlers that were there before. Only one session has the terminal at a
// time. Set up before the handlers are installed, and changed only with the signals blocked.
int terminalFd = -1;
termios foundModes;
char restoreBytes[256];
size_t restoreLength = 0;      // with what is to follow the terminal's modes
size_t restoreModesLength = 0;  // up to the terminal's modes (what goes before them included)
volatile sig_atomic_t takenOver = 0;

volatile sig_atomic_t endingSignal = 0;
volatile sig_atomic_t suspendRequested = 0;
volatile sig_atomic_t continuedFlag = 0;
volatile sig_atomic_t resizedFlag = 0;

const int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
const int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction earlierCrashActions[sizeof CrashSignals / sizeof CrashSignals[0]];

// Only async-signal-safe calls: write, poll and tcsetattr.
void RestoreNow(bool withExtra = true) {
  if (!takenOver) return;
  takenOver = 0;
  WriteAll(terminalFd, restoreBytes, withExtra ? restoreLength : restoreModesLength);
  tcsetattr(terminalFd, TCSANOW, &foundModes);
}

void OnEndingSignal(int signal) {
  if (endingSignal) {  // asked twice: the run did not end in time, so end it here
    RestoreNow();
    ::signal(signal, SIG_DFL);
    raise(signal);
    return;
  }
  endingSignal = signal;
}

void OnCrash(int signal) {
  int saved = errno;
  RestoreNow();
  for (size_t i = 0; i < sizeof CrashSignals / sizeof CrashSignals[0]; ++i)
    if (CrashSignals[i] == signal) sigaction(signal, &earlierCrashActions[i], nullptr);
  raise(signal);  // delivered on return, to the earlier handler or the default action
  errno = saved;
}

void OnSuspend(int) { suspendRequested = 1; }
void OnContinue(int) { continuedFlag = 1; }
void OnResize(int) { resizedFlag = 1; }

void Install(int signal, void (*handler)(int), struct sigaction* earlier = nullptr) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, earlier);
}

class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

// The way back's bytes for the handlers: prefix (taking a picture away), the terminal's modes, then
// extra (a resize).
void SetRestoreBytes(const std::string& prefix, const std::string& extra) {
  std::string bytes = prefix + RestoreText;
  size_t modesLength = std::min(bytes.size(), sizeof restoreBytes);
  bytes += extra;
  SignalsBlocked blocked;
  restoreLength = std::min(bytes.size(), sizeof restoreBytes);
  std::memcpy(restoreBytes, bytes.data(), restoreLength);
  restoreModesLength = modesLength;
}

termios RawModes(const termios& found) {
  termios raw = found;
  raw.c_iflag &= tcflag_t(~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON));
  raw.c_oflag &= tcflag_t(~OPOST);
  raw.c_lflag &= tcflag_t(~(ECHO | ECHONL | ICANON | IEXTEN));  // ISIG stays: Ctrl-Z and Ctrl-\ as usual
  raw.c_cflag = (raw.c_cflag & tcflag_t(~(CSIZE | PARENB))) | CS8;
  raw.c_cc[VINTR] = _POSIX_VDISABLE;  // Ctrl-C arrives as a byte, for the program's Ctrl-Break
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

TerminalSession::~TerminalSession() {
  if (Active()) End(std::string());
}

bool TerminalSession::Active() const { return takenOver != 0; }

bool TerminalSession::Begin(int inputFd, int outputFd, bool withQueries, std::string& error) {
  if (!isatty(outputFd) || tcgetattr(outputFd, &foundModes) != 0) {
    error = "needs a terminal on standard output";
    return false;
  }
  inputFd_ = inputFd;
  outputFd_ = outputFd;
  terminalFd = outputFd;
  restorePrefix_.clear();
  restoreExtra_.clear();
  SetRestoreBytes(restorePrefix_, restoreExtra_);
  for (int signal : EndingSignals) Install(signal, OnEndingSignal);
  for (size_t i = 0; i < sizeof CrashSignals / sizeof CrashSignals[0]; ++i)
    Install(CrashSignals[i], OnCrash, &earlierCrashActions[i]);
  Install(SIGTSTP, OnSuspend);
  Install(SIGCONT, OnContinue);
  Install(SIGWINCH, OnResize);
  ::signal(SIGPIPE, SIG_IGN);
  TakeOver(withQueries);
  return true;
}

void TerminalSession::TakeOver(bool withQueries) {
  termios raw = RawModes(foundModes);
  tcsetattr(outputFd_, TCSANOW, &raw);
  {
    SignalsBlocked blocked;
    takenOver = 1;
  }
  std::string text = TakeOverText;
  if (withQueries) text += QueryText;
  Write(text);
}

void TerminalSession::SetRestoreExtra(const std::string& bytes) {
  restoreExtra_ = bytes;
  SetRestoreBytes(restorePrefix_, restoreExtra_);
}

void TerminalSession::SetRestorePrefix(const std::string& bytes) {
  restorePrefix_ = bytes;
  SetRestoreBytes(restorePrefix_, restoreExtra_);
}

void TerminalSession::End(const std::string& text) {
  if (!Active()) return;
  std::string extra;
  {
    SignalsBlocked blocked;
    extra.assign(restoreBytes + restoreModesLength, restoreLength - restoreModesLength);
    RestoreNow(false);
  }
  Write(text + extra);
  // Whatever the terminal still had for us (answers, keys typed during the last moments) is not
  // left for the shell to read.
  tcflush(outputFd_, TCIFLUSH);
}

void TerminalSession::Write(const std::string& bytes) {
  if (!hungUp_ && !WriteAll(outputFd_, bytes.data(), bytes.size())) hungUp_ = true;  // the terminal is gone
}

size_t TerminalSession::Read(char* buffer, size_t size, int waitMs) {
  if (inputFd_ < 0 || hungUp_) return 0;
  pollfd wait{inputFd_, POLLIN, 0};
  int ready = poll(&wait, 1, waitMs);
  if (ready <= 0) return 0;
  if (!(wait.revents & POLLIN)) {
    if (wait.revents & (POLLHUP | POLLERR | POLLNVAL)) hungUp_ = true;
    return 0;
  }
  ssize_t n = read(inputFd_, buffer, size);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  if (n <= 0) {
    hungUp_ = true;  // said to be readable, yet nothing: the terminal is gone (or piped keys ended)
    return 0;
  }
  return size_t(n);
}

TerminalSize TerminalSession::Size() const {
  winsize size;
  if (ioctl(outputFd_, TIOCGWINSZ, &size) != 0) return TerminalSize{};
  return TerminalSize{size.ws_col, size.ws_row};
}

TerminalSession::Pixels TerminalSession::PixelSize() const {
  winsize size;
  if (ioctl(outputFd_, TIOCGWINSZ, &size) != 0) return Pixels{};
  return Pixels{size.ws_xpixel, size.ws_ypixel};
}

TerminalSession::Signals TerminalSession::TakeSignals() {
  Signals signals;
  signals.ending = endingSignal;
  signals.suspend = suspendRequested;
  signals.continued = continuedFlag;
  signals.resized = resizedFlag;
  suspendRequested = 0;
  continuedFlag = 0;
  resizedFlag = 0;
  return signals;
}

void TerminalSession::Suspend() {
  {
    SignalsBlocked blocked;
    RestoreNow();
  }
  // Stop as the default action does. In a process group with no shell to continue it, the stop is
  // not taken and the run simply goes on.
  ::signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  Install(SIGTSTP, OnSuspend);
  TakeOver(false);
}

void TerminalSession::ReapplyModes() {
  if (!Active()) return;
  termios raw = RawModes(foundModes);
  tcsetattr(outputFd_, TCSANOW, &raw);
}

void TerminalSession::RaiseAgain(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);  // a signal whose default is to be ignored would come back here
}
