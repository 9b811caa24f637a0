// Debian's ffmpeg, run as a separate program: found on the PATH, fed through its standard input,
// waited for. Its own messages (errors only) go to a file, and the last of them into the one line
// a failure gets.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// Whether an ffmpeg can be run from the PATH.
bool FfmpegInstalled();

class FfmpegProcess {
 public:
  FfmpegProcess() = default;
  ~FfmpegProcess();
  FfmpegProcess(const FfmpegProcess&) = delete;
  FfmpegProcess& operator=(const FfmpegProcess&) = delete;

  // Starts ffmpeg with these arguments, its messages into messagesPath; with feed, its standard
  // input is ours to write.
  bool Start(const std::vector<std::string>& arguments, bool feed, const std::string& messagesPath,
             std::string& error);
  // False once ffmpeg has stopped reading (it ended, or failed).
  bool Write(const void* bytes, size_t size);
  // Ends its input and waits: false, with error, when it did not end well.
  bool Finish(std::string& error);

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::string messagesPath_;
};
