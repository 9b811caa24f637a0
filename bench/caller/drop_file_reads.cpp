// quorvale --door32 given what no board writes: a device without end (/dev/zero), a FIFO that nobody
// writes, a file of 2 GB (sparse: zeros that cost no disk), and a DOOR32.SYS of a local login with
// 2 GB after its lines. For each: how long quorvale took to end, its peak memory and its exit status
// (a run cut off after 30 s says so). Target: each ends within a second, at 8 MB at most.
// Usage: bench_drop_file_reads [path to quorvale]
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_target.h"

namespace {

struct Outcome {
  double seconds = 0, peakMb = 0;
  int status = -1;
  bool cutOff = false;
};

Outcome RunDoor(const std::string& program, const std::string& dropFile) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);  // the local login's line: it ends as soon as it starts
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(null, fd);
    execl(program.c_str(), program.c_str(), "--door32", dropFile.c_str(), "--mute", nullptr);
    _exit(127);
  }
  Outcome outcome;
  rusage usage{};
  int status = 0;
  for (;;) {
    pid_t ended = wait4(pid, &status, WNOHANG, &usage);
    if (ended == pid) break;
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30) && !outcome.cutOff) {
      kill(pid, SIGKILL);
      outcome.cutOff = true;
    }
    usleep(1000);
  }
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.peakMb = double(usage.ru_maxrss) / 1024;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

std::string SparseFile(const std::string& path, const std::string& start) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || write(fd, start.data(), start.size()) != ssize_t(start.size()) || ftruncate(fd, off_t(2) << 30) != 0)
    std::fprintf(stderr, "bench_drop_file_reads: cannot make %s\n", path.c_str());
  if (fd >= 0) close(fd);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = argc > 1 ? argv[1] : QUORVALE;
  char folder[] = "/tmp/bench_drop_files_XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::string fifo = std::string(folder) + "/fifo";
  mkfifo(fifo.c_str(), 0600);
  std::string zeros = SparseFile(std::string(folder) + "/zeros", "");
  std::string local = SparseFile(std::string(folder) + "/local", "0\n0\n");
  const std::pair<const char*, std::string> cases[] = {
      {"/dev/zero", "/dev/zero"},
      {"a FIFO that nobody writes", fifo},
      {"2 GB of zeros", zeros},
      {"a local login's two lines, then 2 GB", local},
  };
  std::printf("quorvale --door32 FILE (%s):\n", program.c_str());
  for (const auto& [name, path] : cases) {
    Outcome outcome = RunDoor(program, path);
    std::printf("  %-40s %7.3f s, %6.1f MB at most, exit status %d%s%s\n", name, outcome.seconds, outcome.peakMb,
                outcome.status, outcome.cutOff ? " (cut off after 30 s)" : "",
                AgainstTarget(!outcome.cutOff && outcome.seconds < 1.0 && outcome.peakMb <= 8, "< 1 s, <= 8 MB").c_str());
  }
  for (const std::string& path : {fifo, zeros, local}) unlink(path.c_str());
  rmdir(folder);
  return 0;
}
