// A drop file's lines, as a board writes them for a door: read with a bound, since the path comes
// from the board's command line and may name anything. Only a regular file is read, and only its
// first MaxDropFileBytes (a drop file is some hundred bytes; what lies beyond is no drop file's):
// a device that never ends (/dev/zero), a FIFO without a writer or a folder is refused at once.
// Lines end at LF, a CR before it (a file written on DOS) taken off; a DOS end-of-file byte (1Ah)
// ends the file. A path that does not exist is
// tried again with its file name in lower case and in upper case, since a board on Linux writes
// door.sys where its configuration says DOOR.SYS, and the other way round.
#pragma once

#include <optional>
#include <string>
#include <vector>

constexpr size_t MaxDropFileBytes = 8192;

// The lines of path; false with a message naming the file (quoted for a message) when it cannot be
// read or is no regular file.
bool ReadDropFileLines(const std::string& path, std::vector<std::string>& lines, std::string& error);

// How a message names the drop file: "the drop file PATH", the path quoted.
std::string DropFileName(const std::string& path);

// A whole number from a drop file's line, blanks around it allowed: digits, a leading minus for a
// negative one; nothing for anything else or one past 9 digits.
std::optional<long long> DropFileNumber(const std::string& text);

// Line number (from 1) of lines as a number within [lowest, highest]; false with a message naming the
// line, what it holds (quoted) and what it is for.
bool ReadDropFileNumber(const std::vector<std::string>& lines, int line, long long lowest, long long highest,
                        const char* what, const std::string& path, long long& number, std::string& error);
