// A file the capture tool writes, made whole or not at all: it is written to a file of no name in
// the folder it goes to (O_TMPFILE), which is given its name only when complete, so that nothing of
// it is left behind whatever ends the process, SIGKILL included. Where the file system has no such
// files (NFS, FUSE), a hidden temporary file beside it (.NAME.XXXXXX) is renamed into place
// instead, which a failure, the end of this object or a signal (left_behind_on_signal.h) removes.
// Until then the old file, if any, stays as it was. A path through a symbolic link is written where
// the link leads, a link that leads to no file yet included. A device or a pipe that already stands
// at the path (/dev/null, /dev/full, a FIFO) is written in place, since it cannot be replaced.
// Every failure says the same: "cannot write PATH: reason".
#pragma once

#include <cstddef>
#include <string>

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { Discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;

  // Where a file asked for as path ends up: the folder's and a link's real place. Two outputs with
  // the same place would write one file.
  static std::string PlaceOf(const std::string& path);

  // Makes the temporary file (or opens the device); false, with error, when the file cannot be
  // written there: no such folder, no permission, a folder of that name.
  bool Begin(const std::string& path, std::string& error);
  const std::string& Path() const { return path_; }
  // What is being written (the unnamed file as /proc/PID/fd/N, the temporary file, or the device),
  // for a program that writes it itself.
  const std::string& WritingPath() const { return writing_; }

  // False once a write has failed; the first failure's reason is kept for Commit.
  bool Write(const void* bytes, size_t size);
  // A failure from elsewhere (the encoder), said by Commit in place of the system's reason.
  void Fail(const std::string& reason);
  // The file complete: closed and renamed into place. False, with error, when it could not be
  // finished (a full disk, a failure given before); nothing of it is left then.
  bool Commit(std::string& error);
  // What was begun is removed; the old file stays.
  void Discard();

 private:
  std::string Reason() const;
  bool NameUnnamed();

  std::string path_, target_, writing_;  // as asked for; where it goes; what is written now
  int descriptor_ = -1;
  bool inPlace_ = false;  // a device or a pipe: written directly
  bool unnamed_ = false;  // a file of no name until Commit
  int errno_ = 0;         // the first failure of the system, or
  std::string failure_;   // one from elsewhere
};

// Standard output, written at once with every byte accounted for: false, with error "cannot write
// standard output: reason", when it is full, closed or gone.
bool WriteStandardOutput(const std::string& text, std::string& error);
