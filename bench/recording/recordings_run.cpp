// A whole run of the advertisement recorded by the capture tool, in fast-forward: the wall time of
// the run alone, with its GIF and WAV (target: well under a second), and with its MP4 through
// ffmpeg; the files' sizes. Then the 12 s run "5s i 7s x" (stopped at 12 s) as an MP4: ffmpeg's
// peak memory, from wait4's rusage of each ffmpeg the capture tool starts (this program stands in
// for ffmpeg on the tool's PATH and runs the real one), and the MP4's size against 1.25 times the
// 371 KB of a DOSBox window grabbed at 640x400 for the same run.
// Usage: bench_recordings [path to quorvale-capture]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "tests/support/child_process.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
const int Repeats = 9;
const char RealFfmpegVariable[] = "QUORVALE_BENCH_REAL_FFMPEG";
const char PeaksVariable[] = "QUORVALE_BENCH_FFMPEG_PEAKS";

long SizeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? long(info.st_size) : -1;
}

// The median wall time of the capture tool with these arguments, in seconds; -1 when it failed.
double WallSeconds(const std::string& tool, std::vector<std::string> run, int repeats,
                   const std::vector<std::string>& environment = {}, int expectedStatus = 0) {
  std::vector<double> times;
  for (int i = 0; i < repeats; ++i) {
    Clock::time_point start = Clock::now();
    ChildProcess capture(tool, run, environment);
    if (!capture.WaitForExit(300000) || ExitStatusOf(capture.WaitStatus()) != expectedStatus) {
      std::fprintf(stderr, "bench_recordings: %s", capture.Errors().c_str());
      return -1;
    }
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::vector<std::string> WholeRun(std::vector<std::string> arguments) {
  std::vector<std::string> run = {"--time", "21:00:00.00", "--keys", "5s x"};
  run.insert(run.end(), arguments.begin(), arguments.end());
  return run;
}

// Standing in for ffmpeg: the real one run with the same arguments and descriptors, its peak
// resident size (kB) added to the file named in the environment, its status passed on.
int RunRealFfmpeg(char** argv) {
  const char* real = std::getenv(RealFfmpegVariable);
  const char* peaks = std::getenv(PeaksVariable);
  if (!real || !peaks) return 127;
  pid_t child;
  if (posix_spawn(&child, real, nullptr, nullptr, argv, environ) != 0) return 127;
  int status = 0;
  rusage usage = {};
  while (wait4(child, &status, 0, &usage) < 0) {
  }
  std::ofstream(peaks, std::ios::app) << usage.ru_maxrss << "\n";
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

std::string FoundOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= folders.size();) {
    size_t end = std::min(folders.find(':', start), folders.size());
    std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::string();
}

// The 12 s run to MP4 with this program as the tool's ffmpeg: its peak and the file's size.
void MeasureMp4OfTwelveSeconds(const std::string& tool, const std::string& folder) {
  std::string real = FoundOnPath("ffmpeg");
  char self[4096] = {};
  if (real.empty() || readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
    std::printf("  the 12 s run's MP4:          not made (is ffmpeg installed?)\n");
    return;
  }
  std::string standIn = folder + "/bin", peaks = folder + "/peaks.txt", mp4 = folder + "/twelve.mp4";
  mkdir(standIn.c_str(), 0755);
  symlink(self, (standIn + "/ffmpeg").c_str());
  const char* path = std::getenv("PATH");
  double seconds = WallSeconds(tool,
                               {"--time", "21:00:00.00", "--keys", "5s i 7s x", "--until", "12s", "--mp4", mp4}, 1,
                               {"PATH=" + standIn + ":" + (path ? path : "/usr/bin:/bin"),
                                std::string(RealFfmpegVariable) + "=" + real, std::string(PeaksVariable) + "=" + peaks},
                               124);
  long peakKb = 0;
  std::ifstream in(peaks);
  for (long kb; in >> kb;) peakKb = std::max(peakKb, kb);
  long size = SizeOf(mp4);
  std::printf("the 12 s run \"5s i 7s x\" (stopped at 12 s) as an MP4, 1440x1080 at 70.09 frames a second:\n");
  std::printf("  wall time:                   %.2f s\n", seconds);
  std::printf("  ffmpeg's peak memory:        %.1f MB (the larger of the encoder and the muxer)%s\n",
              double(peakKb) / 1024, AgainstTarget(peakKb > 0 && peakKb < 200 * 1024, "< 200 MB").c_str());
  std::printf("  MP4:                         %ld bytes%s\n", size,
              AgainstTarget(size > 0 && size <= 371 * 1024 * 5 / 4,
                            "<= 1.25 x the 371 KB of DOSBox's window grabbed at 640x400: 464 KB")
                  .c_str());
  for (const std::string& file : {standIn + "/ffmpeg", peaks, mp4}) unlink(file.c_str());
  rmdir(standIn.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const char* name = std::strrchr(argv[0], '/');
  if (std::strcmp(name ? name + 1 : argv[0], "ffmpeg") == 0) return RunRealFfmpeg(argv);

  std::string tool = argc > 1 ? argv[1] : CAPTURE_TOOL;
  char folder[] = "/tmp/quorvale-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::string gif = std::string(folder) + "/run.gif", wav = std::string(folder) + "/run.wav",
              mp4 = std::string(folder) + "/run.mp4";

  std::printf("a whole run (6.8 s of virtual time, key x at 5 s) recorded by %s\n", tool.c_str());
  double alone = WallSeconds(tool, WholeRun({}), Repeats);
  std::printf("  the run alone:               %.1f ms (median of %d)\n", 1000 * alone, Repeats);
  double pictureAndSound = WallSeconds(tool, WholeRun({"--gif", gif, "--wav", wav}), Repeats);
  std::printf("  with its GIF and WAV:        %.1f ms (median of %d)%s\n", 1000 * pictureAndSound, Repeats,
              AgainstTarget(pictureAndSound < 0.5, "well under a second: < 0.5 s").c_str());
  std::printf("  GIF:                         %ld bytes\n", SizeOf(gif));
  std::printf("  WAV:                         %ld bytes\n", SizeOf(wav));
  double video = WallSeconds(tool, WholeRun({"--mp4", mp4}), 1);
  if (video < 0) {
    std::printf("  with its MP4:                not made (is ffmpeg installed?)\n");
  } else {
    std::printf("  with its MP4:                %.2f s (1440x1080 H.264 at 70.09 frames a second, AAC)\n", video);
    std::printf("  MP4:                         %ld bytes\n", SizeOf(mp4));
  }
  for (const std::string& path : {gif, wav, mp4}) unlink(path.c_str());
  MeasureMp4OfTwelveSeconds(tool, folder);
  rmdir(folder);
  return 0;
}
