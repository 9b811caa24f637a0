#include "host/caller/drop_file_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/text/message_text.h"

namespace {

const char DosEndOfFile = 0x1A;

std::string WithFileName(const std::string& path, bool upper) {
  size_t slash = path.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string changed = path;
  for (size_t i = start; i < changed.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(changed[i]);
    changed[i] = char(upper ? std::toupper(c) : std::tolower(c));
  }
  return changed;
}

// Opened for reading without blocking and without taking a terminal; the path as given first.
int OpenDropFile(const std::string& path, int& openError) {
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = open(path.c_str(), flags);
  openError = errno;
  if (fd >= 0 || openError != ENOENT) return fd;
  for (bool upper : {false, true}) {
    std::string other = WithFileName(path, upper);
    if (other == path) continue;
    fd = open(other.c_str(), flags);
    if (fd >= 0) return fd;
  }
  return -1;
}

bool TextByte(unsigned char byte) {
  return byte >= 0x20 || byte == '\t' || byte == '\r' || byte == '\n' || byte == '\f' || byte == DosEndOfFile;
}

std::string WithoutLineEnd(std::string line) {
  size_t end = line.find_last_not_of(" \t\r\f");
  return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

}  // namespace

std::string DropFileName(const std::string& path) { return "the drop file " + QuotedForMessage(path); }

bool ReadDropFileLines(const std::string& path, std::vector<std::string>& lines, std::string& error) {
  int openError = 0;
  int fd = OpenDropFile(path, openError);
  if (fd < 0) {
    error = "cannot read " + DropFileName(path) + ": " + std::strerror(openError);
    return false;
  }
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    error = DropFileName(path) + " is not a regular file";
    return false;
  }
  std::string text(MaxDropFileBytes + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = read(fd, &text[got], text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + DropFileName(path) + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  close(fd);
  text.resize(got);
  if (got > MaxDropFileBytes) {
    error = DropFileName(path) + " is larger than a drop file (" + std::to_string(MaxDropFileBytes) + " bytes at most)";
    return false;
  }
  size_t end = text.find(DosEndOfFile);  // what follows DOS's end of file is not the file's
  if (end != std::string::npos) text.resize(end);
  for (size_t at = 0; at < text.size(); ++at) {
    if (!TextByte(static_cast<unsigned char>(text[at]))) {
      char where[64];
      std::snprintf(where, sizeof where, " is not text (byte %02Xh at offset %zu)", unsigned(uint8_t(text[at])), at);
      error = DropFileName(path) + where;
      return false;
    }
  }
  if (text.find_first_not_of(" \t\r\n\f") == std::string::npos) {
    error = DropFileName(path) + " is empty";
    return false;
  }
  lines.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t newline = text.find('\n', start);
    if (newline == std::string::npos) newline = text.size();
    lines.push_back(WithoutLineEnd(text.substr(start, newline - start)));
    start = newline + 1;
  }
  return true;
}

std::optional<long long> DropFileNumber(const std::string& text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return std::nullopt;
  bool negative = text[start] == '-';
  std::string digits = text.substr(start + (negative ? 1 : 0));
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  long long number = std::stoll(digits);
  return negative ? -number : number;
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
