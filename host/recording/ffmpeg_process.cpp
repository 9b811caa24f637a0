#include "host/recording/ffmpeg_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "host/files/left_behind_on_signal.h"
#include "host/text/message_text.h"

extern char** environ;

bool FfmpegInstalled() {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    if (folder.empty()) folder.push_back('.');  // an empty entry is the current folder
    if (access((folder + "/ffmpeg").c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

FfmpegProcess::~FfmpegProcess() {
  std::string ignored;
  if (pid_ > 0) Finish(ignored);
}

namespace {

// The last line ffmpeg wrote, which says why it stopped.
std::string LastLineOf(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

}  // namespace

bool FfmpegProcess::Start(const std::vector<std::string>& arguments, bool feed, const std::string& messagesPath,
                          std::string& error) {
  messagesPath_ = messagesPath;
  // A socket rather than a pipe: a write after ffmpeg has gone fails with an error, where a pipe
  // would raise SIGPIPE in the whole tool.
  int ends[2] = {-1, -1};
  if (feed && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    error = std::string("no socket for ffmpeg: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (feed) posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
  else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, messagesPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  std::vector<std::string> all = arguments;
  all.insert(all.begin(), "ffmpeg");
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Started and entered together, so that a signal ends it rather than leaving it to write on; it
  // starts with no signal held, whatever we hold meanwhile.
  SignalsHeld held;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  int failed = posix_spawnp(&pid_, "ffmpeg", &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed == 0) EndOnSignal(pid_);
  if (feed) close(ends[1]);
  if (failed != 0) {
    pid_ = -1;
    if (feed) close(ends[0]);
    error = std::string("ffmpeg could not be started: ") + std::strerror(failed);
    return false;
  }
  input_ = feed ? ends[0] : -1;
  return true;
}

bool FfmpegProcess::Write(const void* bytes, size_t size) {
  const char* at = static_cast<const char*>(bytes);
  while (size > 0 && input_ >= 0) {
    ssize_t sent = send(input_, at, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    at += sent;
    size -= size_t(sent);
  }
  return input_ >= 0;
}

bool FfmpegProcess::Finish(std::string& error) {
  if (input_ >= 0) close(input_);
  input_ = -1;
  if (pid_ <= 0) return false;
  // Waited for without taking its status, then taken and forgotten together: a signal in between
  // must not end a process that is no longer ours.
  siginfo_t ended;
  while (waitid(P_PID, id_t(pid_), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  int status = 0;
  {
    SignalsHeld held;
    waitpid(pid_, &status, 0);
    ForgetOnSignal(pid_);
  }
  pid_ = -1;
  // It says only errors, and one that failed to write its file may still end with 0 (ffmpeg 5.1):
  // anything said is a failure.
  std::string said = LastLineOf(messagesPath_);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && said.empty()) return true;
  error = !WIFEXITED(status)        ? "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status))
          : WEXITSTATUS(status) != 0 ? "ffmpeg ended with status " + std::to_string(WEXITSTATUS(status))
                                     : std::string("ffmpeg failed");
  if (!said.empty()) error += ": " + QuotedForMessage(said);
  return false;
}
