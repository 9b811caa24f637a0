// A drop file as a board writes it for a door: a few lines of text, CR LF (DOS) or LF, often with
// trailing spaces, sometimes a DOS end-of-file byte (1Ah) at the end. Read with a bound: only a
// regular file of at most MaxDropFileBytes, opened without blocking (a FIFO with no writer, a
// device, /dev/zero are refused, never waited on or read without end).
#pragma once

#include <optional>
#include <string>
#include <vector>

const size_t MaxDropFileBytes = 16384;

// The file's lines without their line ends and trailing blanks; false with a message that names the
// file (quoted) and what is wrong: missing, not a regular file, empty, larger than the bound, not
// text (a NUL or another control byte than tab, CR, LF, form feed or end-of-file). A path that does
// not exist is tried again with its file name in lower case and in upper case, since boards on Linux
// write door.sys where their configuration says DOOR.SYS, and the other way round.
bool ReadDropFileLines(const std::string& path, std::vector<std::string>& lines, std::string& error);

// "the drop file PATH", the path quoted for a message: how every message about the file names it.
std::string DropFileName(const std::string& path);

// A whole number from a drop file's line: digits, a leading minus for a negative one; nothing for
// anything else or one past 9 digits.
std::optional<long long> DropFileNumber(const std::string& text);

// Line number (from 1) of lines as a number within [lowest, highest]; false with a message naming the
// line, what it holds (quoted) and what it is for.
bool ReadDropFileNumber(const std::vector<std::string>& lines, int line, long long lowest, long long highest,
                        const char* what, const std::string& path, long long& number, std::string& error);
