#include "host/caller/door32_drop_file.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <vector>

#include "host/caller/drop_file_lines.h"
#include "host/text/message_text.h"

namespace {

const long long MaxNode = 65535;
const int TimeLeftLine = 9, EmulationLine = 10, NodeLine = 11;
const long long MaxEmulation = 9;  // 0-4 are the published ones; later boards added a few

bool ParseNumber(const std::string& text, int& number) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  number = std::stoi(text);
  return true;
}

bool IsStreamSocket(int fd) {
  struct stat status;
  int type = 0;
  socklen_t length = sizeof type;
  return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode) &&
         getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

std::string Trimmed(const std::string& line) {
  size_t end = line.find_last_not_of(" \t\r");
  size_t start = line.find_first_not_of(" \t");
  return end == std::string::npos ? std::string() : line.substr(start, end + 1 - start);
}

// Lines 9 to 11, each where the file has it.
bool ReadFacts(const std::vector<std::string>& lines, const std::string& path, DropFacts& facts, std::string& error) {
  facts.format = "DOOR32.SYS";
  long long number;
  if (int(lines.size()) >= TimeLeftLine) {
    if (!ReadDropFileNumber(lines, TimeLeftLine, 0, MaxMinutesLeft, "the minutes left", path, number, error))
      return false;
    facts.secondsLeft = uint64_t(number) * 60;
  }
  if (int(lines.size()) >= EmulationLine) {
    if (!ReadDropFileNumber(lines, EmulationLine, 0, MaxEmulation, "the emulation", path, number, error))
      return false;
    facts.ansi = number != 0;
  }
  if (int(lines.size()) >= NodeLine) {
    if (!ReadDropFileNumber(lines, NodeLine, 0, MaxNode, "the node", path, number, error)) return false;
    facts.node = int(number);
  }
  return true;
}

}  // namespace

bool ReadDoor32Drop(const std::string& path, Door32Drop& drop, std::string& error) {
  std::vector<std::string> lines;
  if (!ReadDropFileLines(path, lines, error)) return false;
  if (lines.size() < 2) {
    error = DropFileName(path) + " is short: DOOR32.SYS gives the comm type on line 1 and the comm handle on line 2";
    return false;
  }
  std::string commType = Trimmed(lines[0]), handle = Trimmed(lines[1]);
  if (!ParseNumber(commType, drop.commType)) {
    error = DropFileName(path) + " has '" + QuotedForMessage(commType) + "' for the comm type on line 1, where a number goes";
    return false;
  }
  if (drop.commType != Door32Drop::Local && drop.commType != Door32Drop::Telnet) {
    error = DropFileName(path) + " names comm type " + commType + (drop.commType == Door32Drop::Serial ? " (serial)" : "") +
            ": quorvale takes 0 (local) or 2 (telnet)";
    return false;
  }
  if (!ParseNumber(handle, drop.handle)) {
    error = DropFileName(path) + " has '" + QuotedForMessage(handle) + "' for the comm handle on line 2, where a number goes";
    return false;
  }
  if (drop.commType == Door32Drop::Telnet && !IsStreamSocket(drop.handle)) {
    error = DropFileName(path) + " names comm handle " + handle + ", which is not an open socket here";
    return false;
  }
  return ReadFacts(lines, path, drop.facts, error);
}
