#include "host/caller/drop_file_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "host/text/message_text.h"

namespace {

// What a path that is no regular file is, for the message.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

// Up to MaxDropFileBytes of fd; false with errno's reason.
bool ReadStart(int fd, std::string& text) {
  text.resize(MaxDropFileBytes);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += size_t(n);
  }
  text.resize(done);
  return true;
}

std::string WithFileName(const std::string& path, bool upper) {
  size_t slash = path.rfind('/');
  std::string changed = path;
  for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < changed.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(changed[i]);
    changed[i] = char(upper ? std::toupper(c) : std::tolower(c));
  }
  return changed;
}

// The path as given, else its name in the other case; errno is the first open's.
int OpenDropFile(const std::string& path) {
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = open(path.c_str(), flags);
  if (fd >= 0 || errno != ENOENT) return fd;
  for (bool upper : {false, true}) {
    std::string other = WithFileName(path, upper);
    if (other == path) continue;
    int found = open(other.c_str(), flags);
    if (found >= 0) return found;
  }
  errno = ENOENT;
  return -1;
}

}  // namespace

std::string DropFileName(const std::string& path) { return "the drop file " + QuotedForMessage(path); }

bool ReadDropFileLines(const std::string& path, std::vector<std::string>& lines, std::string& error) {
  // Not blocking: a FIFO opens at once without a writer, and is then refused for what it is.
  int fd = OpenDropFile(path);
  if (fd < 0) {
    error = "cannot read " + DropFileName(path) + ": " + std::strerror(errno);
    return false;
  }
  struct stat status{};
  std::string text;
  bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  bool read = regular && ReadStart(fd, text);
  int readErrno = errno;
  close(fd);
  if (!regular) {
    error = "cannot read " + DropFileName(path) + ": it is " + KindOf(status.st_mode) + ", where a drop file is a file";
    return false;
  }
  if (!read) {
    error = "cannot read " + DropFileName(path) + ": " + std::strerror(readErrno);
    return false;
  }
  // A DOS end-of-file byte ends the file, as DOS's own reading of a text file stops there.
  size_t endOfFile = text.find('\x1a');
  bool cutByBound = endOfFile == std::string::npos && text.size() == MaxDropFileBytes;
  if (endOfFile != std::string::npos) text.resize(endOfFile);
  lines.clear();
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    bool complete = end != std::string::npos;
    if (!complete) end = text.size();
    // A line cut by the bound is not the file's: it is left out.
    if (!complete && cutByBound) break;
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return true;
}

std::optional<long long> DropFileNumber(const std::string& text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return std::nullopt;
  size_t end = text.find_last_not_of(" \t\r");
  std::string number = text.substr(start, end + 1 - start);
  bool negative = number[0] == '-';
  std::string digits = number.substr(negative ? 1 : 0);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  long long value = std::stoll(digits);
  return negative ? -value : value;
}

bool ReadDropFileNumber(const std::vector<std::string>& lines, int line, long long lowest, long long highest,
                        const char* what, const std::string& path, long long& number, std::string& error) {
  const std::string& text = lines[size_t(line - 1)];
  auto found = DropFileNumber(text);
  if (!found || *found < lowest || *found > highest) {
    error = DropFileName(path) + " has '" + QuotedForMessage(text) + "' on line " + std::to_string(line) + " for " +
            what + ", where a number from " + std::to_string(lowest) + " to " + std::to_string(highest) + " goes";
    return false;
  }
  number = *found;
  return true;
}
