#include "host/files/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/files/left_behind_on_signal.h"
#include "host/files/write_all.h"
#include "host/text/message_text.h"

namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) ? std::string(real) : std::string();
}

// Where a path leads through its symbolic links, a link that leads nowhere yet included: the path
// the file is to be made at. As many links as the kernel follows; past that, the path as given.
std::string WhereLinksLead(const std::string& path) {
  std::string at = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status;
    if (lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return at;
    char target[PATH_MAX];
    ssize_t length = readlink(at.c_str(), target, sizeof target - 1);
    if (length <= 0) return at;
    std::string leads(target, size_t(length));
    at = leads[0] == '/' ? leads : FolderOf(at) + "/" + leads;
  }
  return path;
}

// A name for the temporary file: hidden beside the file, and short enough for any name the folder
// takes.
std::string TemporaryName(const std::string& target) {
  return FolderOf(target) + "/." + NameOf(target).substr(0, 200) + ".XXXXXX";
}

// The template's XXXXXX made random letters.
void FillRandomly(std::string& name) {
  static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6] = {};
  if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
    for (unsigned char& byte : random) byte = static_cast<unsigned char>(std::rand());
  for (size_t i = 0; i < 6; ++i) name[name.size() - 6 + i] = Letters[random[i] % (sizeof Letters - 1)];
}

// A file of no name in folder (O_TMPFILE), which nothing can leave behind: a signal, even SIGKILL,
// takes it with the process. -1 where the file system or the kernel has none, or /proc, through
// which it is given its name, is not there.
int UnnamedFile(const std::string& folder, mode_t mode) {
  if (access("/proc/self/fd", X_OK) != 0) return -1;
  return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// The unnamed file on descriptor as name; errno's reason when it fails (EEXIST where a file has it).
bool GiveName(int descriptor, const std::string& name) {
  std::string self = "/proc/self/fd/" + std::to_string(descriptor);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// What a new file gets: readable by others, as a picture to share is, within the umask.
mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this == &other) return *this;
  Discard();
  path_ = std::move(other.path_);
  target_ = std::move(other.target_);
  writing_ = std::move(other.writing_);
  descriptor_ = other.descriptor_;
  inPlace_ = other.inPlace_;
  unnamed_ = other.unnamed_;
  errno_ = other.errno_;
  failure_ = std::move(other.failure_);
  other.writing_.clear();
  other.descriptor_ = -1;
  return *this;
}

std::string OutputFile::PlaceOf(const std::string& path) {
  std::string real = RealPath(path);
  if (!real.empty()) return real;
  std::string leads = WhereLinksLead(path);
  std::string folder = RealPath(FolderOf(leads));
  if (folder.empty()) return leads;
  return (folder == "/" ? folder : folder + "/") + NameOf(leads);
}

bool OutputFile::Begin(const std::string& path, std::string& error) {
  Discard();
  path_ = path;
  errno_ = 0;
  failure_.clear();
  inPlace_ = false;
  unnamed_ = false;
  mode_t mode = NewFileMode();
  struct stat existing;
  if (path.empty() || path.back() == '/') {
    errno_ = path.empty() ? ENOENT : EISDIR;
  } else if (stat(path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) errno_ = EISDIR;
    else if (S_ISREG(existing.st_mode) && access(path.c_str(), W_OK) != 0) errno_ = errno;
    else if (S_ISREG(existing.st_mode)) mode = existing.st_mode & 07777;  // as the file to replace had it
    else inPlace_ = true;
  } else if (errno != ENOENT) {
    errno_ = errno;
  }
  if (errno_ == 0 && inPlace_) {
    descriptor_ = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor_ < 0) errno_ = errno;
    else writing_ = path;
  } else if (errno_ == 0) {
    target_ = PlaceOf(path);
    descriptor_ = UnnamedFile(FolderOf(target_), mode);
    unnamed_ = descriptor_ >= 0;
    if (unnamed_) {
      fchmod(descriptor_, mode);
      writing_ = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(descriptor_);
      return true;
    }
    std::string temporary = TemporaryName(target_);
    SignalsHeld held;
    descriptor_ = mkostemp(temporary.data(), O_CLOEXEC);
    int failure = descriptor_ < 0 ? errno : 0;
    if (failure == EACCES && access(path.c_str(), F_OK) == 0) {
      // The file could be written over, but not replaced whole.
      failure_ = std::string(std::strerror(EACCES)) + " (its folder takes no new file, which writing it whole needs)";
    } else if (failure != 0) {
      errno_ = failure;
    } else {
      writing_ = temporary;
      RemoveOnSignal(writing_);
      fchmod(descriptor_, mode);
    }
  }
  if (errno_ == 0 && failure_.empty()) return true;
  error = "cannot write " + QuotedForMessage(path_) + ": " + Reason();
  return false;
}

bool OutputFile::Write(const void* bytes, size_t size) {
  if (errno_ != 0 || !failure_.empty()) return false;
  if (descriptor_ < 0) {
    errno_ = EBADF;
    return false;
  }
  return WriteAll(descriptor_, bytes, size, &errno_);
}

void OutputFile::Fail(const std::string& reason) {
  if (errno_ == 0 && failure_.empty()) failure_ = reason;
}

bool OutputFile::Commit(std::string& error) {
  if (descriptor_ < 0 && errno_ == 0 && failure_.empty()) errno_ = EBADF;  // never begun, or finished
  if (unnamed_ && descriptor_ >= 0 && errno_ == 0 && failure_.empty() && !NameUnnamed()) errno_ = errno;
  if (descriptor_ >= 0) {
    // A file system that stores late says so here (a full disk on NFS).
    if (close(descriptor_) != 0 && errno_ == 0) errno_ = errno;
    descriptor_ = -1;
  }
  if (errno_ == 0 && failure_.empty() && !inPlace_ && !unnamed_ && rename(writing_.c_str(), target_.c_str()) != 0)
    errno_ = errno;
  if (errno_ != 0 || !failure_.empty()) {
    error = "cannot write " + QuotedForMessage(path_) + ": " + Reason();
    Discard();
    return false;
  }
  if (!inPlace_ && !unnamed_) KeepOnSignal(writing_);
  writing_.clear();
  return true;
}

// The unnamed file given the target's name: at once where no file has it, else under a temporary
// name beside it that is then renamed over it, which a signal meanwhile removes.
bool OutputFile::NameUnnamed() {
  if (GiveName(descriptor_, target_)) return true;
  if (errno != EEXIST) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = TemporaryName(target_);
    FillRandomly(temporary);
    SignalsHeld held;
    if (!GiveName(descriptor_, temporary)) {
      if (errno == EEXIST) continue;
      return false;
    }
    RemoveOnSignal(temporary);
    bool renamed = rename(temporary.c_str(), target_.c_str()) == 0;
    int failure = errno;
    if (!renamed) unlink(temporary.c_str());
    KeepOnSignal(temporary);
    errno = failure;
    return renamed;
  }
  errno = EEXIST;
  return false;
}

void OutputFile::Discard() {
  if (descriptor_ >= 0) close(descriptor_);  // an unnamed file goes with its descriptor
  descriptor_ = -1;
  if (!inPlace_ && !unnamed_ && !writing_.empty()) {
    unlink(writing_.c_str());
    KeepOnSignal(writing_);
  }
  writing_.clear();
}

std::string OutputFile::Reason() const { return failure_.empty() ? std::strerror(errno_) : failure_; }

bool WriteStandardOutput(const std::string& text, std::string& error) {
  int failure = 0;
  if (WriteAll(STDOUT_FILENO, text.data(), text.size(), &failure)) return true;
  error = std::string("cannot write standard output: ") + std::strerror(failure);
  return false;
}
