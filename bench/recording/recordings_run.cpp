// A whole run of the advertisement recorded by the capture tool, in fast-forward: the wall time of
// the run alone, with its GIF and WAV (target: well under a second), and with its MP4 through
// ffmpeg; the files' sizes.
// Usage: bench_recordings [path to quorvale-capture]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "child_process.h"

namespace {

using Clock = std::chrono::steady_clock;
const int Repeats = 9;

long SizeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? long(info.st_size) : -1;
}

// The median wall time of the capture tool with these arguments, in seconds; -1 when it failed.
double WallSeconds(const std::string& tool, std::vector<std::string> arguments, int repeats) {
  std::vector<std::string> run = {"--time", "21:00:00.00", "--keys", "5s x"};
  run.insert(run.end(), arguments.begin(), arguments.end());
  std::vector<double> times;
  for (int i = 0; i < repeats; ++i) {
    Clock::time_point start = Clock::now();
    ChildProcess capture(tool, run, {});
    if (!capture.WaitForExit(300000) || ExitStatusOf(capture.WaitStatus()) != 0) {
      std::fprintf(stderr, "bench_recordings: %s", capture.Errors().c_str());
      return -1;
    }
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string tool = argc > 1 ? argv[1] : CAPTURE_TOOL;
  char folder[] = "/tmp/quorvale-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::string gif = std::string(folder) + "/run.gif", wav = std::string(folder) + "/run.wav",
              mp4 = std::string(folder) + "/run.mp4";

  std::printf("a whole run (6.8 s of virtual time, key x at 5 s) recorded by %s\n", tool.c_str());
  double alone = WallSeconds(tool, {}, Repeats);
  std::printf("  the run alone:               %.1f ms (median of %d)\n", 1000 * alone, Repeats);
  double pictureAndSound = WallSeconds(tool, {"--gif", gif, "--wav", wav}, Repeats);
  std::printf("  with its GIF and WAV:        %.1f ms (median of %d)%s\n", 1000 * pictureAndSound, Repeats,
              AgainstTarget(pictureAndSound < 0.5, "well under a second: < 0.5 s").c_str());
  std::printf("  GIF:                         %ld bytes\n", SizeOf(gif));
  std::printf("  WAV:                         %ld bytes\n", SizeOf(wav));
  double video = WallSeconds(tool, {"--mp4", mp4}, 1);
  if (video < 0) {
    std::printf("  with its MP4:                not made (is ffmpeg installed?)\n");
  } else {
    std::printf("  with its MP4:                %.2f s (1440x1080 H.264 at 70.09 frames a second, AAC)\n", video);
    std::printf("  MP4:                         %ld bytes\n", SizeOf(mp4));
  }
  for (const std::string& path : {gif, wav, mp4}) unlink(path.c_str());
  rmdir(folder);
  return 0;
}
