// A whole run of the advertisement recorded by the capture tool, in fast-forward: the wall time of
// the run alone, with its GIF and WAV (target: well under a second), and with its MP4 through
// ffmpeg; the files' sizes. Then the 12 s run "5s i 7s x" (stopped at 12 s) as an MP4 (target: at
// most 0.6 s): ffmpeg's peak memory, from wait4's rusage of each ffmpeg the capture tool starts
// (this program stands in for ffmpeg on the tool's PATH and runs the real one), against 100 MB and
// beside what a bare ffmpeg that decodes one frame of nothing takes (Debian's ffmpeg maps about two
// hundred libraries); the MP4's frames and their quality against what the encoder was given (the
// PSNR of the picture at every refresh of the card); its size against 1.25 times the 371 KB of a
// DOSBox window grabbed at 640x400 for the same run.
// Usage: bench_recordings [path to quorvale-capture]
#include <fcntl.h>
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
const char InputCopyVariable[] = "QUORVALE_BENCH_FFMPEG_INPUT";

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

// What an ffmpeg run reads from its standard input, copied to a file as it passes.
pid_t SpawnWithInputCopied(const char* real, char** argv, const char* copyPath) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, ends[1]);
  pid_t child = -1;
  int failed = posix_spawn(&child, real, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[0]);
  if (failed != 0) return -1;
  std::ofstream copy(copyPath, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  for (ssize_t got; (got = read(STDIN_FILENO, buffer.data(), buffer.size())) > 0;) {
    copy.write(buffer.data(), got);
    for (ssize_t at = 0; at < got;) {
      ssize_t put = write(ends[1], buffer.data() + at, size_t(got - at));
      if (put <= 0) break;
      at += put;
    }
  }
  close(ends[1]);
  return child;
}

// Standing in for ffmpeg: the real one run with the same arguments and descriptors, its peak
// resident size (kB) added to the file named in the environment, its status passed on; the one fed
// frames has them copied to the file named for that, where it is.
int RunRealFfmpeg(char** argv) {
  const char* real = std::getenv(RealFfmpegVariable);
  const char* peaks = std::getenv(PeaksVariable);
  const char* inputCopy = std::getenv(InputCopyVariable);
  if (!real || !peaks) return 127;
  bool fed = false;
  for (char** argument = argv; *argument; ++argument) fed = fed || std::strcmp(*argument, "pipe:0") == 0;
  pid_t child;
  if (fed && inputCopy) {
    child = SpawnWithInputCopied(real, argv, inputCopy);
    if (child < 0) return 127;
  } else if (posix_spawn(&child, real, nullptr, nullptr, argv, environ) != 0) {
    return 127;
  }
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

// The peak resident size (kB) of a program run to its end; -1 when it could not run.
long PeakKbOf(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> all = arguments;
  all.insert(all.begin(), program);
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child;
  int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int status = 0;
  rusage usage = {};
  while (wait4(child, &status, 0, &usage) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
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

// The picture's frames in an MP4 (its video stream's packets) and their PSNR against the frames in
// reference, both shown at every refresh of the VGA card (so that a frame counts for as long as it
// is shown); -1 where ffmpeg could not tell.
struct PictureFigures {
  long frames = -1;
  double psnr = -1;
};

PictureFigures PictureAgainst(const std::string& ffmpeg, const std::string& mp4, const std::string& reference) {
  PictureFigures figures;
  ChildProcess probe("/usr/bin/ffprobe", {"-v", "error", "-select_streams", "v", "-count_packets", "-show_entries",
                                          "stream=nb_read_packets", "-of", "csv=p=0", mp4}, {});
  if (probe.WaitForExit(60000)) figures.frames = std::atol(probe.Output().c_str());
  const std::string refresh = "fps=1000000000/14268167";
  ChildProcess compare(ffmpeg, {"-hide_banner", "-i", mp4, "-f", "matroska", "-i", reference, "-lavfi",
                                "[0:v]" + refresh + "[shown];[1:v]" + refresh + "[given];[shown][given]psnr", "-f",
                                "null", "-"}, {});
  if (!compare.WaitForExit(120000)) return figures;
  std::string said = compare.Errors();
  size_t at = said.find("average:", said.rfind("PSNR"));
  if (at != std::string::npos) figures.psnr = std::atof(said.c_str() + at + std::strlen("average:"));
  return figures;
}

// The 12 s run to MP4 with this program as the tool's ffmpeg: its time, its ffmpegs' peak beside a
// bare one's, the picture's frames and quality, the file's size.
void MeasureMp4OfTwelveSeconds(const std::string& tool, const std::string& folder) {
  std::string real = FoundOnPath("ffmpeg");
  char self[4096] = {};
  if (real.empty() || readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
    std::printf("  the 12 s run's MP4:          not made (is ffmpeg installed?)\n");
    return;
  }
  std::string standIn = folder + "/bin", peaks = folder + "/peaks.txt", mp4 = folder + "/twelve.mp4",
              given = folder + "/given.mkv";
  mkdir(standIn.c_str(), 0755);
  symlink(self, (standIn + "/ffmpeg").c_str());
  const char* path = std::getenv("PATH");
  const std::vector<std::string> run = {"--time", "21:00:00.00", "--keys", "5s i 7s x", "--until", "12s", "--mp4", mp4};
  const std::vector<std::string> standInEnvironment = {"PATH=" + standIn + ":" + (path ? path : "/usr/bin:/bin"),
                                                       std::string(RealFfmpegVariable) + "=" + real,
                                                       std::string(PeaksVariable) + "=" + peaks};
  // Timed with the real ffmpeg alone; then again through the stand-in, for its memory and frames.
  double seconds = WallSeconds(tool, run, 3, {}, 124);
  std::vector<std::string> measured = standInEnvironment;
  measured.push_back(std::string(InputCopyVariable) + "=" + given);
  WallSeconds(tool, run, 1, measured, 124);
  long peakKb = 0;
  std::ifstream in(peaks);
  for (long kb; in >> kb;) peakKb = std::max(peakKb, kb);
  long bareKb = PeakKbOf(real, {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "nullsrc=s=16x16",
                                "-frames:v", "1", "-f", "null", "-"});
  long size = SizeOf(mp4);
  PictureFigures picture = PictureAgainst(real, mp4, given);
  std::printf("the 12 s run \"5s i 7s x\" (stopped at 12 s) as an MP4, 1440x1080, a frame for each change:\n");
  std::printf("  wall time:                   %.2f s (median of 3)%s\n", seconds,
              AgainstTarget(seconds > 0 && seconds <= 0.6, "<= 0.6 s").c_str());
  std::printf("  ffmpeg's peak memory:        %.1f MB (the larger of the encoder and the muxer)%s\n",
              double(peakKb) / 1024, AgainstTarget(peakKb > 0 && peakKb < 100 * 1024, "< 100 MB").c_str());
  std::printf("  a bare ffmpeg's:             %.1f MB (one frame of nothing decoded: its libraries)\n",
              double(bareKb) / 1024);
  std::printf("  the picture's frames:        %ld, against the card's %.0f refreshes in 12 s\n", picture.frames,
              12e9 / 14268167);
  std::printf("  its PSNR:                    %.2f dB (against the frames given to the encoder, at every refresh)\n",
              picture.psnr);
  std::printf("  MP4:                         %ld bytes%s\n", size,
              AgainstTarget(size > 0 && size <= 371 * 1024 * 5 / 4,
                            "<= 1.25 x the 371 KB of DOSBox's window grabbed at 640x400: 464 KB")
                  .c_str());
  for (const std::string& file : {standIn + "/ffmpeg", peaks, mp4, given}) unlink(file.c_str());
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
    std::printf("  with its MP4:                %.2f s (1440x1080 H.264, a frame for each change, AAC)\n", video);
    std::printf("  MP4:                         %ld bytes\n", SizeOf(mp4));
  }
  for (const std::string& path : {gif, wav, mp4}) unlink(path.c_str());
  MeasureMp4OfTwelveSeconds(tool, folder);
  rmdir(folder);
  return 0;
}
