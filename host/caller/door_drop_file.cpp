/*
 * Turns either of two kinds of drop file into the same DropFacts. ReadDoorDrop loads and tidies
 * the lines, tells the kind by where a comm port stands, not by the file's name, and passes the
 * port on to the reader for that kind. Each reader checks all it needs before it writes to facts,
 * so a failed read leaves facts as they were and error holding the first fault found.
 */
#include "host/caller/door_drop_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "host/caller/drop_file_lines.h"
#include "host/text/message_text.h"

namespace {

const int DoorSysLinesRead = 21;  // lines 1 to 21 hold what is read; the short form has 31
const int DorinfoLinesRead = 12;  // and the last line of DORINFOn.DEF's 13 is often missing
const long long MaxNode = 65535;
const long long MaxPageLength = 255;

std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "COM1:" or "COM1" (any number; a colon where withColon allows it); the number in port.
bool ComPort(const std::string& text, bool colonAllowed, int& port) {
  std::string name = Upper(text);
  if (colonAllowed && !name.empty() && name.back() == ':') name.pop_back();
  // Four to six characters leave one to three digits after COM, so std::stoi cannot overflow: COM1
  // and COM999 pass, COM1234 and a bare COM do not.
  if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0) return false;
  if (name.find_first_not_of("0123456789", 3) != std::string::npos) return false;
  port = std::stoi(name.substr(3));
  return true;
}

// Port 0 gives an empty name, which keeps DoorCallName from mentioning a port.
std::string ComPortName(int port) { return port == 0 ? std::string() : "COM" + std::to_string(port); }

bool Short(const std::vector<std::string>& lines, int needed, const std::string& path, const std::string& what,
           std::string& error) {
  if (int(lines.size()) >= needed) return false;
  error = DropFileName(path) + " is short: " + what + " (it has " + std::to_string(lines.size()) + ")";
  return true;
}

bool ReadDoorSys(const std::vector<std::string>& lines, const std::string& path, int port, DropFacts& facts,
                 std::string& error) {
  if (Short(lines, DoorSysLinesRead, path,
            "a DOOR.SYS has 31 or 52 lines, the time left, graphics mode and page length on lines 18 to 21", error))
    return false;
  // The two times are read separately and combined below: 30 minutes with 2000 seconds give 1859
  // (30 * 60 + 59), with 1750 seconds 1750. The 59 allows for the seconds that whole minutes leave
  // out.
  long long node, seconds, minutes, pageLength;
  if (!ReadDropFileNumber(lines, 4, 0, MaxNode, "the node", path, node, error) ||
      !ReadDropFileNumber(lines, 18, 0, MaxMinutesLeft * 60, "the seconds left", path, seconds, error) ||
      !ReadDropFileNumber(lines, 19, 0, MaxMinutesLeft, "the minutes left", path, minutes, error) ||
      !ReadDropFileNumber(lines, 21, 0, MaxPageLength, "the page length", path, pageLength, error))
    return false;
  std::string graphics = Upper(lines[19]);
  if (graphics != "GR" && graphics != "NG" && graphics != "7E") {
    error = DropFileName(path) + " has '" + QuotedForMessage(lines[19]) +
            "' on line 20 for the graphics mode, where GR, NG or 7E goes";
    return false;
  }
  facts.format = "DOOR.SYS";
  facts.node = int(node);
  // The seconds, the finer of the two, held to the minutes (which a board may keep better).
  facts.secondsLeft = uint64_t(std::min(seconds, minutes * 60 + 59));
  facts.ansi = graphics == "GR";
  facts.screenRows = int(pageLength);
  facts.comPort = ComPortName(port);
  return true;
}

// The node of DORINFOn.DEF is the n of its name (1 to 9); nothing for another name.
std::optional<int> DorinfoNode(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string name = Upper(path.substr(slash == std::string::npos ? 0 : slash + 1));
  // DORINFO3.DEF, in upper or lower case, has 12 characters with the digit at index 7 and gives 3;
  // DORINFO0.DEF and DORINFO10.DEF give nothing.
  if (name.size() == 12 && name.compare(0, 7, "DORINFO") == 0 && name.compare(8, 4, ".DEF") == 0 &&
      name[7] >= '1' && name[7] <= '9')
    return name[7] - '0';
  return std::nullopt;
}

bool ReadDorinfo(const std::vector<std::string>& lines, const std::string& path, int port, DropFacts& facts,
                 std::string& error) {
  if (Short(lines, DorinfoLinesRead, path, "a DORINFO1.DEF has 13 lines, the graphics on line 10 and the minutes left on 12",
            error))
    return false;
  long long graphics, minutes;
  if (!ReadDropFileNumber(lines, 10, 0, 3, "the graphics", path, graphics, error) ||
      !ReadDropFileNumber(lines, 12, 0, MaxMinutesLeft, "the minutes left", path, minutes, error))
    return false;
  std::optional<int> node = DorinfoNode(path);
  // Without a node in the name the format still reads DORINFO1.DEF, while the node stays unset
  // rather than 1.
  facts.format = node ? "DORINFO" + std::to_string(*node) + ".DEF" : "DORINFO1.DEF";
  facts.node = node;
  facts.secondsLeft = uint64_t(minutes) * 60;
  facts.ansi = graphics != 0;
  facts.comPort = ComPortName(port);
  return true;
}

// What boards write beyond plain lines, tidied: blanks trail the lines. A file of control bytes (a
// NUL, an escape) is no DOOR.SYS or DORINFO, nor one of nothing but blanks; false with the message.
bool TidyLines(std::vector<std::string>& lines, const std::string& path, std::string& error) {
  // Stays true when there are no lines at all, so success promises at least one line and
  // ReadDoorDrop can read lines[0].
  bool blank = true;
  for (size_t row = 0; row < lines.size(); ++row) {
    std::string& line = lines[row];
    for (size_t at = 0; at < line.size(); ++at) {
      // Unsigned, so that bytes from 0x80 up, such as accented letters, do not turn negative and
      // get refused as control bytes.
      unsigned char byte = static_cast<unsigned char>(line[at]);
      if (byte < 0x20 && byte != '\t' && byte != '\f') {
        char what[96];
        std::snprintf(what, sizeof what, " is not text (byte %02Xh on line %zu)", unsigned(byte), row + 1);
        error = DropFileName(path) + what;
        return false;
      }
    }
    // Only trailing blanks go; a blank before COM1: stays and keeps ComPort from matching.
    size_t last = line.find_last_not_of(" \t\f");
    line.resize(last == std::string::npos ? 0 : last + 1);
    blank = blank && line.empty();
  }
  if (blank) {
    error = DropFileName(path) + " is empty";
    return false;
  }
  return true;
}

}  // namespace

bool ReadDoorDrop(const std::string& path, DropFacts& facts, std::string& error) {
  std::vector<std::string> lines;
  if (!ReadDropFileLines(path, lines, error) || !TidyLines(lines, path, error)) return false;
  int port = 0;
  if (ComPort(lines[0], true, port)) return ReadDoorSys(lines, path, port, facts, error);
  if (lines.size() >= 4 && ComPort(lines[3], true, port)) return ReadDorinfo(lines, path, port, facts, error);
  error = DropFileName(path) + " is neither a DOOR.SYS (a comm port such as COM1: on line 1) nor a DORINFO1.DEF (one "
          "such as COM1 on line 4)";
  return false;
}
